#!/usr/bin/env bash
# Removes what one install from a build tree put in place, as
# tools/install.sh recorded it in BUILD_DIR/installs/: the install under
# PREFIX, or the last one when no PREFIX is given. It removes the files,
# then the folders that the install made, once they are empty (the deepest
# first), and the program's own folder share/doc/bank once it is empty; no
# other folder. Says what it removed.
#
# A tree installed by plain `cmake --install` alone has no records: without
# PREFIX, the files that its install_manifest.txt lists are removed (the
# last install's), and share/doc/bank once it is empty.
#
# usage: tools/uninstall.sh BUILD_DIR [PREFIX]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/uninstall.sh BUILD_DIR [PREFIX]" >&2
  exit 2
fi
build=$1
records=$build/installs
key() { printf '%s' "$1" | cksum | cut -d ' ' -f 1; }

last=''
[ ! -f "$records/last" ] || last=$(cat "$records/last")
if [ $# -eq 2 ] && [ -n "$2" ]; then
  prefix=$(realpath -m -- "$2")
elif [ -n "$last" ]; then
  prefix=$last
else
  prefix=''
fi

folders=()
if [ -n "$prefix" ]; then
  record=$records/$(key "$prefix")
  if [ ! -f "$record/files" ]; then
    if [ -n "$last" ]; then
      echo "uninstall: nothing was installed in $prefix from $build; the last install went to $last (make uninstall PREFIX=$last)" >&2
    else
      echo "uninstall: nothing was installed in $prefix from $build" >&2
    fi
    exit 1
  fi
  files=$record/files
  while IFS= read -r folder; do folders+=("$folder"); done <"$record/folders"
elif [ ! -d "$records" ] && [ -f "$build/install_manifest.txt" ]; then
  record=''
  files=$build/install_manifest.txt
else
  echo "uninstall: nothing was installed from $build" >&2
  exit 1
fi

removed=0
while IFS= read -r file || [ -n "$file" ]; do  # the last line has no line end
  [ -n "$file" ] || continue
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "-- Removed: $file"
    removed=$((removed + 1))
  fi
  # share/doc/bank and the folders in it are the program's own.
  folder=${file%/*}
  while [[ $folder == */share/doc/bank || $folder == */share/doc/bank/* ]]; do
    folders+=("$folder")
    folder=${folder%/*}
  done
done <"$files"
[ "$removed" -gt 0 ] || echo "uninstall: the files that $files lists are gone already"

# The deepest first: a folder's own folders sort after it.
while IFS= read -r folder; do
  if [ -d "$folder" ] && rmdir -- "$folder" 2>/dev/null; then
    echo "-- Removed: $folder/"
  fi
done < <([ "${#folders[@]}" -eq 0 ] || printf '%s\n' "${folders[@]}" | sort -ru)

if [ -n "$record" ]; then
  rm -rf -- "$record"
  # The last install is now the newest of those left, if any.
  newest=$(ls -td "$records"/*/ 2>/dev/null | head -n 1) || newest=""
  if [ -n "$newest" ]; then
    cp "${newest}prefix" "$records/last"
  else
    rm -f "$records/last"
  fi
fi
