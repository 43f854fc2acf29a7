#!/usr/bin/env bash
# Removes what the last install from a build tree put in place, as the
# tree's install_manifest.txt lists it (make install and cmake --install
# write it), then the program's own documentation folder, share/doc/bank,
# once it is empty. No other folder is removed. Says what it removed.
#
# usage: tools/uninstall.sh MANIFEST
set -euo pipefail
manifest=$1
if [ ! -f "$manifest" ]; then
  echo "uninstall: nothing was installed from this tree (there is no $manifest)" >&2
  exit 1
fi

removed=0 folders=()
while IFS= read -r file || [ -n "$file" ]; do  # the last line has no line end
  [ -n "$file" ] || continue
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "-- Removed: $file"
    removed=$((removed + 1))
  fi
  folders+=("${file%/*}")
done <"$manifest"

# share/doc/bank and the folders in it, the deepest first.
printf '%s\n' "${folders[@]}" | sort -ru | while IFS= read -r folder; do
  while [[ $folder == */share/doc/bank || $folder == */share/doc/bank/* ]]; do
    if [ -d "$folder" ] && rmdir -- "$folder" 2>/dev/null; then
      echo "-- Removed: $folder/"
    fi
    folder=${folder%/*}
  done
done
[ "$removed" -gt 0 ] || echo "uninstall: the files that $manifest lists are gone already"
