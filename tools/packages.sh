#!/usr/bin/env bash
# Prints what `make test` would install on this system, as README.md states
# it: "COUNT packages|DOWNLOAD|DISK" (45 packages|96.3 MB|488 MB), the
# packages of tools/deps.sh's test set with what they need, without
# recommended packages, as apt-get would install them now. It asks apt-get
# to simulate the install (no root needed, nothing changes) and adds up the
# sizes that apt-cache gives, as apt-get writes them. Where nothing is
# missing it prints nothing: the figures are those of a Debian 12 system
# with only g++, cmake, make and git, so measure them on one (tools/limits.sh
# calls this, and keeps the stated figures where it prints nothing).
#
# usage: tools/packages.sh
set -euo pipefail
cd "${0%/*}/.."
command -v apt-get >/dev/null 2>&1 || exit 0

# The Debian packages of deps.sh's common and test checks: "check|package|name".
wanted=$(sed -n '/^common=(/,/^  bench)/p' tools/deps.sh | sed -n 's/^ *"[^|]*|\([^|]*\)|.*$/\1/p')
# shellcheck disable=SC2086 # one package a word
installs=$(apt-get -s install --no-install-recommends $wanted 2>/dev/null | sed -n 's/^Inst \([^ ]*\) .*$/\1/p')
[ -n "$installs" ] || exit 0
# shellcheck disable=SC2086
apt-cache show --no-all-versions $installs | awk -v count="$(wc -w <<<"$installs")" '
  # As apt-get writes a size: in kB, MB or GB, 1,000 to the next, one
  # decimal under 100.
  function size(bytes,   units, i) {
    split("B kB MB GB TB", units, " ")
    for (i = 1; bytes >= 10000 && i < 5; i++) bytes /= 1000
    return sprintf(bytes < 100 && i > 1 ? "%.1f %s" : "%.0f %s", bytes, units[i])
  }
  /^Size: / { download += $2 }
  /^Installed-Size: / { disk += $2 * 1024 }
  END { printf "%d packages|%s|%s\n", count, size(download), size(disk) }'
