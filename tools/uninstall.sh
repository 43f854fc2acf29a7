#!/usr/bin/env bash
# Removes what one install put in place, as the install recorded it in the
# prefix itself (PREFIX/share/doc/bank/installed.txt, written by
# tools/install_record.cmake), so that it works whatever became of the
# build tree: the install under PREFIX, or, without PREFIX or with an empty
# one, the last install, which is the newest in the user's list of installs
# (${XDG_STATE_HOME:-~/.local/state}/bank/installs) whose record is still
# in place. It removes the files, then the folders that the install made,
# once they are empty (the deepest first), and the program's own folder
# share/doc/bank once it is empty; no other folder. Says what it removed,
# and which files were gone already.
#
# An install that left no record of its own (one made before installs
# recorded themselves, or whose record was removed): without PREFIX, where
# no recorded install is left, the files that BUILD_DIR/install_manifest.txt
# lists are removed (the last install's from that tree) if any is still
# there, and share/doc/bank with its folders once they are empty.
#
# usage: tools/uninstall.sh BUILD_DIR [PREFIX]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/uninstall.sh BUILD_DIR [PREFIX]" >&2
  exit 2
fi
build=$1
state=${XDG_STATE_HOME:-${HOME:-}/.local/state}/bank/installs
record_in() { printf '%s/share/doc/bank/installed.txt' "$1"; }

# The installs in the user's list whose record is still there, oldest
# first, each as the list names it.
recorded_installs() {
  local listed
  [ -f "$state" ] || return 0
  while IFS= read -r listed; do
    [ -z "$listed" ] || [ ! -f "$(record_in "$(realpath -m -- "$listed")")" ] || printf '%s\n' "$listed"
  done <"$state"
}

# The newest of them.
last=$(recorded_installs | tail -n 1)
[ -z "$last" ] || last=$(realpath -m -- "$last")

prefix=''
if [ $# -eq 2 ] && [ -n "$2" ]; then
  prefix=$(realpath -m -- "$2")
elif [ -n "$last" ]; then
  prefix=$last
elif [ -f "$build/install_manifest.txt" ]; then
  # The tree's last install, by the record that it lists, if any.
  listed=$(grep -m 1 '/share/doc/bank/installed\.txt$' "$build/install_manifest.txt") || listed=''
  [ -z "$listed" ] || [ ! -f "$listed" ] || prefix=$(realpath -m -- "${listed%/share/doc/bank/installed.txt}")
fi

# Whether a file that the tree's install_manifest.txt lists is still there.
manifest_left() {
  local file
  [ -f "$build/install_manifest.txt" ] || return 1
  while IFS= read -r file || [ -n "$file" ]; do
    [ -z "$file" ] || [ ! -e "$file" ] || return 0
  done <"$build/install_manifest.txt"
  return 1
}

files=() folders=()
if [ -n "$prefix" ]; then
  record=$(record_in "$prefix")
  if [ ! -f "$record" ]; then
    if [ -n "$last" ] && [ "$last" != "$prefix" ]; then
      echo "uninstall: nothing was installed in $prefix; the last install went to $last (make uninstall PREFIX=$last)" >&2
    else
      echo "uninstall: nothing was installed in $prefix" >&2
    fi
    exit 1
  fi
  recorded=$(sed -n 's/^prefix //p' "$record")
  if [ "$(realpath -m -- "${recorded:-/}")" != "$prefix" ]; then
    echo "uninstall: $record records an install into ${recorded:-no prefix}, not $prefix; nothing removed" >&2
    exit 1
  fi
  while IFS= read -r file; do files+=("$file"); done < <(sed -n 's/^file //p' "$record")
  while IFS= read -r folder; do folders+=("$folder"); done < <(sed -n 's/^folder //p' "$record")
  what=$record
elif manifest_left; then
  while IFS= read -r file || [ -n "$file" ]; do  # the last line has no line end
    [ -z "$file" ] || files+=("$file")
  done <"$build/install_manifest.txt"
  what=$build/install_manifest.txt
else
  echo "uninstall: nothing was installed: no install is recorded in $state, nor left from $build; make uninstall PREFIX=DIR removes the install under DIR" >&2
  exit 1
fi

# Nothing is removed where not everything can be.
for file in "${files[@]}"; do
  if { [ -e "$file" ] || [ -L "$file" ]; } && [ ! -w "${file%/*}" ]; then
    echo "bank: cannot remove $file: no permission to write in ${file%/*}; run this as root (sudo make uninstall)" >&2
    exit 1
  fi
done

removed=0 gone=()
for file in "${files[@]}"; do
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "-- Removed: $file"
    removed=$((removed + 1))
  else
    gone+=("$file")
  fi
  # share/doc/bank and the folders in it are the program's own.
  folder=${file%/*}
  while [[ $folder == */share/doc/bank || $folder == */share/doc/bank/* ]]; do
    folders+=("$folder")
    folder=${folder%/*}
  done
done
if [ "$removed" -eq 0 ]; then
  echo "uninstall: the files that $what lists are gone already"
elif [ "${#gone[@]}" -gt 0 ]; then
  echo "uninstall: ${#gone[@]} of the ${#files[@]} files that $what lists were gone already: ${gone[*]}"
fi

# The deepest first: a folder's own folders sort after it.
while IFS= read -r folder; do
  if [ -d "$folder" ] && rmdir -- "$folder" 2>/dev/null; then
    echo "-- Removed: $folder/"
  fi
done < <([ "${#folders[@]}" -eq 0 ] || printf '%s\n' "${folders[@]}" | LC_ALL=C sort -ru)

# The user's list keeps the installs whose record is still there.
if [ -f "$state" ]; then
  mapfile -t kept < <(recorded_installs)
  if [ "${#kept[@]}" -gt 0 ]; then
    printf '%s\n' "${kept[@]}" >"$state.new"
    mv -- "$state.new" "$state"
  else
    rm -f -- "$state"
    rmdir -- "${state%/*}" 2>/dev/null || true
  fi
fi
