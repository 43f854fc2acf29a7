#!/usr/bin/env bash
# make install and make uninstall (tools/install.sh, tools/uninstall.sh)
# with two prefixes: one that does not exist yet, under a folder that does
# not either, installed twice, and one that holds the shared folders
# already. Checks what lands in a prefix (the program, its manual page,
# every example and the license) and that the installed program runs; that
# an uninstall with a prefix removes that install alone, with every folder
# that it made and no other; that an uninstall from a prefix with no
# install fails and names where the last install went; and that an
# uninstall without one removes the last install.
#
# The tree's install records and install_manifest.txt are put back as they
# were: a real install from the same tree can still be removed.
#
# usage: install_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
work=$(mktemp -d)
manifest=$build_dir/install_manifest.txt records=$build_dir/installs
[ ! -e "$manifest" ] || cp -p "$manifest" "$work/manifest"
[ ! -e "$records" ] || cp -pr "$records" "$work/records"
restore() {
  rm -rf "$manifest" "$records"
  [ ! -e "$work/manifest" ] || mv -f "$work/manifest" "$manifest"
  [ ! -e "$work/records" ] || mv -f "$work/records" "$records"
  rm -rf "$work"
}
trap restore EXIT
rm -rf "$records"
failed=0
fail() { echo "$*"; failed=1; }
install() { "$source_dir/tools/install.sh" "$build_dir" "$1" >"$work/out" 2>&1 || {
  echo "install into $1 failed:"; cat "$work/out"; exit 1; }; }
uninstall() { "$source_dir/tools/uninstall.sh" "$build_dir" "$@" >"$work/out" 2>&1; }
# What a folder holds, one path a line.
holds() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | sort); }

new=$work/new/prefix old=$work/old
shared=(bin share share/man share/man/man1)
for folder in "${shared[@]}"; do mkdir -p "$old/$folder"; done
install "$new"
install "$new"
install "$old"

want=(bin/bank share/man/man1/bank.1 share/doc/bank/LICENSE)
for example in "$source_dir"/examples/*; do
  want+=("share/doc/bank/examples/${example##*/}")
done
for prefix in "$new" "$old"; do
  got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
  if [ "$got" != "$(printf '%s\n' "${want[@]}" | sort)" ]; then
    fail "files installed in $prefix differ (< want, > got):"
    diff <(printf '%s\n' "${want[@]}" | sort) <(printf '%s\n' "$got")
  fi
done
[ -x "$new/bin/bank" ] || fail "bin/bank is not executable"
cmp -s "$source_dir/man/bank.1" "$new/share/man/man1/bank.1" || fail "the manual page differs"
for example in "$source_dir"/examples/*; do
  cmp -s "$example" "$new/share/doc/bank/examples/${example##*/}" ||
    fail "the installed ${example##*/} differs"
done

# The installed program runs an installed example like the built one.
example=$new/share/doc/bank/examples/ledger.txt
installed=$(printf '%s\n' "$example" | "$new/bin/bank" 2>&1)
built=$(printf '%s\n' "$example" | "$build_dir/bank" 2>&1)
if [ -z "$built" ] || [ "$installed" != "$built" ]; then
  fail "the installed program's output differs from the built one's"
fi

# The first install, by its prefix (not the last): all of it goes, with
# the folders that it made, the prefix and the one above it included.
old_before=$(holds "$old")
uninstall "$new" || fail "uninstall $new failed: $(cat "$work/out")"
[ ! -e "$work/new" ] || fail "after uninstall $new, left: $(holds "$work/new" | tr '\n' ' ')"
[ "$(holds "$old")" = "$old_before" ] || fail "uninstall $new changed $old"

# Nothing is installed there now: it says so, and where the last one went.
if uninstall "$new"; then
  fail "a second uninstall of $new succeeded: $(cat "$work/out")"
elif [[ $(cat "$work/out") != *"nothing was installed in $new"*"last install went to $old"* ]]; then
  fail "a second uninstall of $new says: $(cat "$work/out")"
fi

# Without a prefix, the last install; the shared folders that were there
# before it stay.
uninstall || fail "uninstall of the last install failed: $(cat "$work/out")"
left=$(holds "$old")
[ "$left" = "$(printf '%s\n' "${shared[@]}")" ] || fail "after uninstall, $old holds: $(tr '\n' ' ' <<<"$left")"
if uninstall; then
  fail "an uninstall with nothing installed succeeded: $(cat "$work/out")"
fi

[ "$failed" -ne 0 ] || echo "installed ${#want[@]} files into two prefixes, and removed each install"
exit "$failed"
