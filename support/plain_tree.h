// PlainTree: the tree that the map's rules make, written from the rules
// alone, as the shape oracle for the map's tests and its fuzzer. Every
// insertion links a leaf where the walk from the root ends; every removal
// of a node with two children moves its in-order predecessor's entry into
// it and unlinks the predecessor; nothing else ever moves. No index, no
// sampling, no depth bound: a walk from the root, but for a key beyond
// either end, which any walk would take to that end.
//
// Keys compare as std::string does (byte by byte as unsigned values, a
// prefix first), which is the map's order.
//
// Ownership: the tree owns its nodes; values are the caller's, stored and
// compared, never read. Copies reproduce the tree node for node. Every walk
// is a loop, so that a chain as deep as the tree is large costs no stack.
//
// Not thread-safe; throws only what std::string and std::deque throw.

#ifndef BANK_SUPPORT_PLAIN_TREE_H_
#define BANK_SUPPORT_PLAIN_TREE_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/node.h"

namespace bank {

class PlainTree {
 public:
  PlainTree() = default;
  PlainTree(const PlainTree& other) { copyFrom(other); }
  PlainTree& operator=(const PlainTree& other) {
    if (this != &other) {
      PlainTree copy(other);
      swap(copy);
    }
    return *this;
  }
  PlainTree(PlainTree&& other) noexcept { swap(other); }
  PlainTree& operator=(PlainTree&& other) noexcept {
    PlainTree gone(std::move(other));
    swap(gone);
    return *this;
  }
  ~PlainTree() = default;

  std::size_t size() const { return size_; }

  // Links a new leaf for key where the walk ends, and returns its depth
  // (the root's is 1); returns 0, changing nothing, where key is present.
  int insert(std::string_view key, Account* value) {
    if (root_ != nullptr) {
      // Beyond an end, the walk turns the same way at every node and ends
      // under that end: linked there at once, so that sorted keys cost no
      // walk of the chain they make.
      for (const int side : {kLeast, kGreatest}) {
        Plain* const end = endOf(side);
        const int order = orderOf(key, headOf(key), *end);
        if (order == 0) return 0;
        if ((order < 0) == (side == kLeast)) {
          Plain*& link = side == kLeast ? end->left : end->right;
          link = make(key, value);
          ends_[side] = link;
          ++endDepths_[side];
          ++size_;
          return endDepths_[side];
        }
      }
    }
    // Between the ends (or the first key): the ends stay as they are.
    const auto [link, depth] = walkFrom(&root_, key);
    if (*link != nullptr) return 0;
    *link = make(key, value);
    ++size_;
    return depth;
  }

  // Unlinks key's node, or moves its predecessor's entry into it where it
  // has two children. Returns false where key is absent.
  bool remove(std::string_view key) {
    Plain** const link = walkFrom(&root_, key).first;
    Plain* const node = *link;
    if (node == nullptr) return false;
    ends_[kLeast] = ends_[kGreatest] = nullptr;  // found again by the next insert()
    if (node->left == nullptr || node->right == nullptr) {
      *link = node->left == nullptr ? node->right : node->left;
      release(node);
    } else {
      Plain** last = &node->left;
      while ((*last)->right != nullptr) last = &(*last)->right;
      Plain* const predecessor = *last;
      node->key = std::move(predecessor->key);
      node->head = predecessor->head;
      node->value = predecessor->value;
      *last = predecessor->left;
      release(predecessor);
    }
    --size_;
    return true;
  }

  // The greatest depth of a node (0 when empty).
  int height() const {
    int greatest = 0;
    std::vector<std::pair<const Plain*, int>> pending{{root_, 1}};
    while (!pending.empty()) {
      const auto [node, depth] = pending.back();
      pending.pop_back();
      if (node == nullptr) continue;
      if (depth > greatest) greatest = depth;
      pending.emplace_back(node->left, depth + 1);
      pending.emplace_back(node->right, depth + 1);
    }
    return greatest;
  }

  // Pre-order, each key followed by ",", "-," for an empty link: the form
  // of preOrder() in support/map_checker.h.
  std::string dump() const {
    std::string out;
    std::vector<const Plain*> pending{root_};
    while (!pending.empty()) {
      const Plain* const node = pending.back();
      pending.pop_back();
      if (node == nullptr) {
        out += "-,";
        continue;
      }
      out += node->key + ",";
      pending.push_back(node->right);
      pending.push_back(node->left);
    }
    return out;
  }

  // Walks this tree and the map's tree from root in step: both empty at
  // the same links, the same key and value at every node. Returns "" where
  // they agree, else the first difference as text.
  std::string differenceFrom(const Node* root) const {
    std::vector<std::pair<const Plain*, const Node*>> pending{{root_, root}};
    while (!pending.empty()) {
      const auto [plain, node] = pending.back();
      pending.pop_back();
      if (plain == nullptr && node == nullptr) continue;
      if (plain == nullptr)
        return "the map has " + std::string(node->key.view()) + " where none is";
      if (node == nullptr) return "the map lacks " + plain->key;
      if (node->key.view() != plain->key) {
        return "the map has " + std::string(node->key.view()) + " where " + plain->key + " is";
      }
      if (node->value != plain->value) return "the value under " + plain->key + " differs";
      pending.emplace_back(plain->right, node->right());
      pending.emplace_back(plain->left, node->left());
    }
    return "";
  }

  void swap(PlainTree& other) noexcept {
    nodes_.swap(other.nodes_);
    spare_.swap(other.spare_);
    std::swap(root_, other.root_);
    std::swap(size_, other.size_);
    std::swap(ends_, other.ends_);
    std::swap(endDepths_, other.endDepths_);
  }

 private:
  struct Plain {
    std::string key;
    std::uint64_t head;  // headOf(key)
    Account* value;
    Plain* left;
    Plain* right;
  };

  // The key's first eight bytes as one number, the first most significant
  // and missing ones zero: where two keys' heads differ, they order as the
  // keys do, so that most steps of a walk compare two numbers.
  static std::uint64_t headOf(std::string_view key) {
    std::uint64_t head = 0;
    for (std::size_t at = 0; at < sizeof head; ++at) {
      head = head << 8U | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0U);
    }
    return head;
  }
  // key (whose head is head) against node's key: below, at or above zero.
  static int orderOf(std::string_view key, std::uint64_t head, const Plain& node) {
    if (head != node.head) return head < node.head ? -1 : 1;
    return key.compare(node.key);
  }
  // The indexes of ends_ and endDepths_.
  static constexpr int kLeast = 0;
  static constexpr int kGreatest = 1;

  // node's child towards the given end.
  static Plain* outward(Plain* node, int side) { return side == kLeast ? node->left : node->right; }
  // The node of the least or the greatest key, found by a walk from the
  // root where it is unknown, with its depth.
  // Requires: the tree is not empty.
  Plain* endOf(int side) {
    assert(root_ != nullptr);
    if (ends_[side] == nullptr) {
      Plain* end = root_;
      int depth = 1;
      for (Plain* next = outward(end, side); next != nullptr; next = outward(end, side)) {
        end = next;
        ++depth;
      }
      ends_[side] = end;
      endDepths_[side] = depth;
    }
    return ends_[side];
  }

  // The link where the walk from root for key ends (key's node or an
  // empty link), and the depth of the node that it holds or would hold.
  template <typename Link>
  static std::pair<Link, int> walkFrom(Link link, std::string_view key) {
    const std::uint64_t head = headOf(key);
    int depth = 1;
    for (; *link != nullptr; ++depth) {
      const int order = orderOf(key, head, **link);
      if (order == 0) break;
      link = order < 0 ? &(*link)->left : &(*link)->right;
    }
    return {link, depth};
  }

  // A new node, in a released one's room where there is one.
  Plain* make(std::string_view key, Account* value) {
    Plain* node = nullptr;
    if (spare_.empty()) {
      nodes_.emplace_back();
      node = &nodes_.back();
    } else {
      node = spare_.back();
      spare_.pop_back();
    }
    *node = Plain{std::string(key), headOf(key), value, nullptr, nullptr};
    return node;
  }
  void release(Plain* node) { spare_.push_back(node); }

  // Builds other's tree node for node into this empty one.
  void copyFrom(const PlainTree& other) {
    std::vector<std::pair<const Plain*, Plain**>> pending{{other.root_, &root_}};
    while (!pending.empty()) {
      const auto [source, link] = pending.back();
      pending.pop_back();
      if (source == nullptr) continue;
      *link = make(source->key, source->value);
      pending.emplace_back(source->left, &(*link)->left);
      pending.emplace_back(source->right, &(*link)->right);
    }
    size_ = other.size_;
  }

  std::deque<Plain> nodes_;    // every node built; a released one waits in spare_
  std::vector<Plain*> spare_;  // released nodes, for the next ones built
  Plain* root_ = nullptr;
  std::size_t size_ = 0;
  // The ends and their depths, nullptr where unknown: a removal forgets them.
  Plain* ends_[2] = {nullptr, nullptr};
  int endDepths_[2] = {0, 0};
};

}  // namespace bank

#endif  // BANK_SUPPORT_PLAIN_TREE_H_
