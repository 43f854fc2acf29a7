#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what lands there
# (the program, its manual page, every example and the license), runs the
# installed program on an installed example, then uninstalls
# (tools/uninstall.sh) and checks that all of it is gone, and the folders
# that are not the program's own are left.
#
# The tree's install_manifest.txt, which make uninstall reads, is put back
# as it was: a real install from the same tree can still be removed.
#
# usage: install_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
prefix=$(mktemp -d)
manifest=$build_dir/install_manifest.txt
if [ -e "$manifest" ]; then
  cp -p "$manifest" "$prefix.manifest"
  trap 'mv -f "$prefix.manifest" "$manifest"; rm -rf "$prefix"' EXIT
else
  trap 'rm -f "$manifest"; rm -rf "$prefix"' EXIT
fi
failed=0
fail() { echo "$*"; failed=1; }

if ! out=$(cmake --install "$build_dir" --prefix "$prefix" 2>&1); then
  printf 'cmake --install failed:\n%s\n' "$out"
  exit 1
fi

want=(bin/bank share/man/man1/bank.1 share/doc/bank/LICENSE)
for example in "$source_dir"/examples/*; do
  want+=("share/doc/bank/examples/${example##*/}")
done
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
if [ "$got" != "$(printf '%s\n' "${want[@]}" | sort)" ]; then
  fail "installed files differ (< want, > got):"
  diff <(printf '%s\n' "${want[@]}" | sort) <(printf '%s\n' "$got")
fi
[ -x "$prefix/bin/bank" ] || fail "bin/bank is not executable"
cmp -s "$source_dir/man/bank.1" "$prefix/share/man/man1/bank.1" || fail "the manual page differs"
for example in "$source_dir"/examples/*; do
  cmp -s "$example" "$prefix/share/doc/bank/examples/${example##*/}" ||
    fail "the installed ${example##*/} differs"
done

# The installed program runs an installed example like the built one.
example=$prefix/share/doc/bank/examples/ledger.txt
installed=$(printf '%s\n' "$example" | "$prefix/bin/bank" 2>&1)
built=$(printf '%s\n' "$example" | "$build_dir/bank" 2>&1)
if [ -z "$built" ] || [ "$installed" != "$built" ]; then
  fail "the installed program's output differs from the built one's"
fi

if ! out=$("$source_dir/tools/uninstall.sh" "$manifest" 2>&1); then
  printf 'uninstall failed:\n%s\n' "$out"
  exit 1
fi
left=$(cd "$prefix" && find . -mindepth 1 | sed 's|^\./||' | sort)
# What stays: the folders that other programs share.
shared=$(printf '%s\n' bin share share/doc share/man share/man/man1)
[ "$left" = "$shared" ] || fail "after uninstall, left: $(tr '\n' ' ' <<<"$left")"
out=$("$source_dir/tools/uninstall.sh" "$manifest" 2>&1)
[[ $out == *"gone already"* ]] || fail "a second uninstall says: $out"

[ "$failed" -ne 0 ] || echo "installed ${#want[@]} files into a prefix, and removed them"
exit "$failed"
