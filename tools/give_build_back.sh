#!/usr/bin/env bash
# Gives a source tree's build/ back to the tree's owner where root has
# written in it: `sudo make install` in a user's clone builds and records
# the install as root, and the user's own `make run` and `make test` could
# then no longer write there. Does nothing when not root, when root owns
# the tree, or when there is no build/.
#
# usage: tools/give_build_back.sh SOURCE_DIR
set -u
if [ $# -ne 1 ]; then
  echo "usage: tools/give_build_back.sh SOURCE_DIR" >&2
  exit 2
fi
tree=$1
[ "$(id -u)" = 0 ] && [ -d "$tree/build" ] || exit 0
owner=$(stat -c %u:%g -- "$tree") || exit 1
[ "${owner%%:*}" != 0 ] || exit 0
chown -R -- "$owner" "$tree/build"
