#!/usr/bin/env bash
# Installs a build tree under PREFIX (cmake --install) and records, for
# tools/uninstall.sh, what that install put in place: the files, and the
# folders that it made (those that did not exist before it, the prefix
# itself and the folders above it included). The record is kept in the tree,
# in BUILD_DIR/installs/, one for each prefix, and BUILD_DIR/installs/last
# names the prefix of the last install.
#
# usage: tools/install.sh BUILD_DIR PREFIX
set -euo pipefail
if [ $# -ne 2 ] || [ -z "$2" ]; then
  echo "usage: tools/install.sh BUILD_DIR PREFIX" >&2
  exit 2
fi
build=$1
prefix=$(realpath -m -- "$2")
records=$build/installs
record=$records/$(printf '%s' "$prefix" | cksum | cut -d ' ' -f 1)

# Which folders the install will use: the same install into an empty
# folder lists its files (cmake rewrites the tree's install_manifest.txt,
# which the real install below then writes again).
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/p" >/dev/null
folders=()
while IFS= read -r file || [ -n "$file" ]; do  # the last line has no line end
  folder=${file#"$stage/p"}
  folder=${folder%/*}
  while [ -n "$folder" ]; do
    folders+=("$prefix$folder")
    folder=${folder%/*}
  done
done <"$build/install_manifest.txt"
# The prefix, and the folders above it that do not exist yet.
folder=$prefix
while [ -n "$folder" ] && [ ! -d "$folder" ]; do
  folders+=("$folder")
  folder=${folder%/*}
done

made=()
while IFS= read -r folder; do
  [ -d "$folder" ] || made+=("$folder")
done < <(printf '%s\n' "${folders[@]}" | sort -u)

cmake --install "$build" --prefix "$prefix"

# An earlier install into the same prefix may have made folders that this
# one found: they are still the program's to remove.
mkdir -p "$record"
{
  [ ! -f "$record/folders" ] || cat "$record/folders"
  [ "${#made[@]}" -eq 0 ] || printf '%s\n' "${made[@]}"
} | sort -u >"$record/folders.new"
mv "$record/folders.new" "$record/folders"
cp "$build/install_manifest.txt" "$record/files"
printf '%s\n' "$prefix" >"$record/prefix"
printf '%s\n' "$prefix" >"$records/last"
