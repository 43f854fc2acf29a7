#!/usr/bin/env bash
# tools/give_build_back.sh, run as root: a build/ that root wrote in a tree
# that another user owns goes back to that user, every file and folder of
# it; in a tree that root owns it stays root's. Skipped when not root,
# where the script can change no owner (it must then change nothing and
# succeed).
#
# usage: give_build_back_test.sh TOOLS_DIR
set -u
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }
# A tree owned by the given owner, with a build/ written by this user.
tree() {
  mkdir -p "$1/build/release/installs/123" "$1/build/logs"
  : >"$1/build/release/bank"
  : >"$1/build/release/installs/123/files"
  chown "$2" "$1" 2>/dev/null
}
# The owners found under a folder, one a line, with no repeats.
owners() { find "$1" -printf '%u:%g\n' | sort -u; }

if [ "$(id -u)" != 0 ]; then
  tree "$work/mine" "$(id -u)"
  before=$(owners "$work/mine/build")
  "$tools/give_build_back.sh" "$work/mine" || fail "not as root, it failed"
  [ "$(owners "$work/mine/build")" = "$before" ] || fail "not as root, it changed owners"
  [ "$failed" -ne 0 ] || echo "skipped: not root (checked that it changes nothing)"
  [ "$failed" -ne 0 ] && exit 1 || exit 77
fi

chmod 755 "$work"
user=$(id -un nobody 2>/dev/null) || { echo "skipped: no user nobody"; exit 77; }
group=$(id -gn nobody)
tree "$work/theirs" "$user:$group"
"$tools/give_build_back.sh" "$work/theirs" || fail "it failed on a tree that $user owns"
got=$(owners "$work/theirs/build")
[ "$got" = "$user:$group" ] || fail "build/ of $user's tree is owned by: $(tr '\n' ' ' <<<"$got")"

tree "$work/roots" 0:0
"$tools/give_build_back.sh" "$work/roots" || fail "it failed on a tree that root owns"
got=$(owners "$work/roots/build")
[ "$got" = "$(id -un):$(id -gn)" ] || fail "build/ of root's tree is owned by: $(tr '\n' ' ' <<<"$got")"

"$tools/give_build_back.sh" "$work/none" || fail "it failed where there is no tree"

[ "$failed" -ne 0 ] || echo "build/ went back to $user, and stayed root's in root's tree"
exit "$failed"
