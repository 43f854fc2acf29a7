#!/usr/bin/env bash
# Installs a build tree under PREFIX (cmake --install). The install records
# in the prefix itself what it put in place, and puts the prefix last in
# the user's list of installs (tools/install_record.cmake), for
# tools/uninstall.sh; nothing of it is kept in the build tree. A relative
# PREFIX is taken from the current folder; one that starts with a ~ that
# the shell left unexpanded is refused.
#
# Where a folder that the install writes in cannot be written, it says in
# one line what to do instead, installs nothing and fails.
#
# usage: tools/install.sh BUILD_DIR PREFIX
set -euo pipefail
if [ $# -ne 2 ] || [ -z "$2" ]; then
  echo "usage: tools/install.sh BUILD_DIR PREFIX" >&2
  exit 2
fi
build=$1
# A shell that expands no ~ after = (sh, not bash) leaves it in the word.
if [[ $2 == '~'* ]]; then
  echo "bank: PREFIX is '$2', with a ~ that the shell did not expand; write the folder out: PREFIX=${HOME:-/home/you}${2#'~'}" >&2
  exit 2
fi
prefix=$(realpath -m -- "$2")

# Each folder that the install writes in, or where it does not exist yet
# the nearest one above it that does, must be writable.
for folder in "$prefix/bin" "$prefix/share/man/man1" "$prefix/share/doc/bank/examples"; do
  while [ ! -d "$folder" ]; do
    folder=${folder%/*}
    folder=${folder:-/}
  done
  if [ ! -w "$folder" ]; then
    echo "bank: cannot install in $prefix: no permission to write in $folder; run sudo make install, or install under a folder of your own: make install PREFIX=~/.local" >&2
    exit 1
  fi
done

cmake --install "$build" --prefix "$prefix"
