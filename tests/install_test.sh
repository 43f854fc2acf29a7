#!/usr/bin/env bash
# make install and make uninstall (tools/install.sh, tools/uninstall.sh,
# tools/install_record.cmake) with two prefixes: one that does not exist
# yet, under a folder that does not either, installed twice, and one that
# holds the shared folders already. Checks what lands in a prefix (the
# program, its manual page, every example, the license and the install's
# record) and that the installed program runs; that an uninstall with a
# prefix removes that install alone, with every folder that it made and no
# other; that an uninstall from a prefix with no install fails and names
# where the last install went; and that an uninstall without one removes
# the last install.
#
# Then a table of installs and uninstalls in turn, each case in prefixes of
# its own: every uninstall must leave its prefix as it was before the first
# install there, with the build tree gone in between, after a reinstall,
# with an empty PREFIX, with files removed by hand, with a relative PREFIX,
# and "the last install" the newest one left. And where the user may not
# write, install and uninstall change nothing and say what to do.
#
# The user's list of installs is kept in a folder of the test's own
# (XDG_STATE_HOME); the tree's install_manifest.txt is put back as it was.
#
# usage: install_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
work=$(mktemp -d)
manifest=$build_dir/install_manifest.txt
[ ! -e "$manifest" ] || cp -p "$manifest" "$work/manifest"
restore() {
  rm -f "$manifest"
  [ ! -e "$work/manifest" ] || mv -f "$work/manifest" "$manifest"
  rm -rf "$work"
}
trap restore EXIT
export XDG_STATE_HOME=$work/state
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

want=(bin/bank share/man/man1/bank.1 share/doc/bank/LICENSE share/doc/bank/installed.txt)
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

# The table. A case's steps, in turn, in a folder of the case's own (ROOT
# in a pattern), from which relative paths are taken:
#   install P         install into P
#   uninstall [P] = Q uninstall (P: empty for PREFIX=, absent for none),
#                     which must succeed and leave Q's first folder as it
#                     was before the first install in Q, or "= none": fail
#   make-uninstall-empty = Q  the same through `make uninstall PREFIX=`
#   ... ~ PATTERN     its output must match the shell pattern; !~: must not
#   remove F          remove the file F by hand
#   forget            the user's list of installs is lost
#   clean             the build tree is gone: its install_manifest.txt
#                     removed, and the uninstalls that follow name a tree
#                     that does not exist
# A case's folders are made before its steps.
cases=(
  "the tree cleaned between|a/bin a/share/man|install a; clean; uninstall = a"
  "a reinstall, then the tree cleaned|a/bin a/share|install a/p; install a/p; clean; uninstall = a"
  "the last is the newest one left|a b c|install a/p; install b/p; install c/p; uninstall = c; uninstall = b; uninstall = a; uninstall = none"
  "the last, after one uninstalled by its prefix|a b c|install a/p; install b/p; install c/p; uninstall ROOT/b/p = b; uninstall = c; uninstall = a"
  "a reinstall is the last|a b|install a/p; install b/p; install a/p; uninstall = a; uninstall = b"
  "an empty PREFIX means the last|a b|install a/p; install b/p; uninstall '' = b; make-uninstall-empty = a"
  "a prefix with nothing installed|a b|install a/p; uninstall ROOT/b/p = none ~ *nothing was installed in ROOT/b/p*the last install went to ROOT/a/p*; uninstall ROOT/a/p = a"
  "files removed by hand|a|install a/p; remove a/p/bin/bank; remove a/p/share/doc/bank/LICENSE; uninstall ROOT/a/p = a ~ *2 of the 6 files that ROOT/a/p/share/doc/bank/installed.txt lists were gone already: ROOT/a/p/bin/bank ROOT/a/p/share/doc/bank/LICENSE* !~ *lists are gone already*"
  "every file removed by hand but the record|a|install a/p; remove a/p/bin/bank; remove a/p/share/man/man1/bank.1; remove a/p/share/doc/bank/LICENSE; remove a/p/share/doc/bank/examples/ledger.txt; remove a/p/share/doc/bank/examples/outcomes.txt; uninstall ROOT/a/p = a ~ *5 of the 6 files that ROOT/a/p/share/doc/bank/installed.txt lists were gone already* !~ *lists are gone already*"
  "no record left, only CMake's manifest|a/bin a/share/man/man1 a/share/doc|install a; remove a/share/doc/bank/installed.txt; uninstall = a ~ *-- Removed: ROOT/a/share/doc/bank/examples/*-- Removed: ROOT/a/share/doc/bank/*"
  "the list lost: the tree's manifest names the last|a b|install a/p; install b/p; forget; uninstall = b; uninstall = none; uninstall ROOT/a/p = a"
  "a relative PREFIX|rel|install rel/p; uninstall rel/p = rel"
  "a relative PREFIX, then the tree cleaned|-|install new/p; clean; uninstall = new"
)

# Runs one step of a case in ROOT; fails the test where it goes wrong.
step() {
  local name=$1 root=$2 text=$3 command want pattern antipattern status output top
  command=${text%% = *}
  want=${text#* = }
  pattern='' antipattern=''
  if [[ $want == *' !~ '* ]]; then antipattern=${want#* !~ } want=${want%% !~ *}; fi
  if [[ $want == *' ~ '* ]]; then pattern=${want#* ~ } want=${want%% ~ *}; fi
  pattern=${pattern//ROOT/$root} antipattern=${antipattern//ROOT/$root}
  command=${command//ROOT/$root}
  case $command in
    install\ *)
      top=${command#install }
      top=${top%%/*}
      [ -e "$work/before/$top" ] || { holds "$root/$top" 2>/dev/null || echo absent; } >"$work/before/$top"
      (cd "$root" && timeout 60 "$source_dir/tools/install.sh" "$build_dir" "${command#install }") >"$work/out" 2>&1 ||
        fail "case '$name': $command failed (status $?): $(cat "$work/out")"
      return ;;
    remove\ *) rm -- "$root/${command#remove }"; return ;;
    clean) rm -f "$manifest"; tree=$work/cleaned; return ;;
    forget) rm -rf "$XDG_STATE_HOME"; return ;;
    uninstall) (cd "$root" && "$source_dir/tools/uninstall.sh" "$tree") >"$work/out" 2>&1 ;;
    "uninstall ''") (cd "$root" && "$source_dir/tools/uninstall.sh" "$tree" '') >"$work/out" 2>&1 ;;
    uninstall\ *) (cd "$root" && "$source_dir/tools/uninstall.sh" "$tree" "${command#uninstall }") >"$work/out" 2>&1 ;;
    make-uninstall-empty) make -s -C "$source_dir" uninstall PREFIX= >"$work/out" 2>&1 ;;
    *) fail "case '$name': no step '$command'"; return ;;
  esac
  status=$?
  output=$(cat "$work/out")
  if [ "$want" = none ]; then
    [ "$status" -ne 0 ] || fail "case '$name': $command succeeded: $output"
  elif [ "$status" -ne 0 ]; then
    fail "case '$name': $command failed (status $status): $output"
  elif [ "$( { holds "$root/$want" 2>/dev/null || echo absent; } )" != "$(cat "$work/before/$want")" ]; then
    fail "case '$name': after $command, $want holds (< before, > now):"
    diff "$work/before/$want" <(holds "$root/$want" 2>/dev/null || echo absent)
  fi
  # shellcheck disable=SC2053 # the patterns are patterns
  if [ -n "$pattern" ] && [[ $output != $pattern ]]; then
    fail "case '$name': $command says: $output"
    echo "  wanted: $pattern"
  elif [ -n "$antipattern" ] && [[ $output == $antipattern ]]; then
    fail "case '$name': $command says: $output"
    echo "  wanted nothing like: $antipattern"
  fi
}

number=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name folders steps <<<"$entry"
  number=$((number + 1))
  root=$work/case$number tree=$build_dir
  rm -rf "$XDG_STATE_HOME" "$work/before"
  mkdir -p "$root" "$work/before"
  [ "$folders" = - ] || for folder in $folders; do mkdir -p "$root/$folder"; done
  [ ! -e "$work/manifest" ] || cp -p "$work/manifest" "$manifest"
  IFS=';' read -ra list <<<"$steps"
  for text in "${list[@]}"; do
    text=${text# }
    step "$name" "$root" "$text"
  done
  # Every install in the case was uninstalled: none is left on the list.
  if [ -s "$XDG_STATE_HOME/bank/installs" ]; then
    fail "case '$name': the list of installs still holds: $(tr '\n' ' ' <"$XDG_STATE_HOME/bank/installs")"
  fi
done

# A ~ that the shell did not expand (sh does not after =) is refused, and
# no folder named ~ is made.
mkdir -p "$work/tilde"
# shellcheck disable=SC2088 # the ~ is meant to stay
(cd "$work/tilde" && "$source_dir/tools/install.sh" "$build_dir" '~/.local') >"$work/out" 2>&1
status=$?
if [ "$status" -ne 2 ] || [[ $(cat "$work/out") != "bank: PREFIX is '~/.local', with a ~ that the shell did not expand; "* ]] ||
  [ -n "$(holds "$work/tilde")" ]; then
  fail "an install into '~/.local': status $status, it says: $(cat "$work/out"); made: $(holds "$work/tilde")"
fi

# Where the user may not write (root runs this part as nobody), install and
# uninstall change nothing, and say in one line what to do.
if [ "$(id -u)" -eq 0 ]; then
  as_user() { setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups -- "$@"; }
else
  as_user() { "$@"; }
fi
chmod 755 "$work"
if as_user "$source_dir/tools/install.sh" >/dev/null 2>&1; [ $? -eq 2 ]; then
  locked=$work/locked
  mkdir -p "$locked/share/man"
  install "$locked"
  install "$locked"
  chmod -R a-w "$locked"
  before=$(holds "$locked")
  XDG_STATE_HOME=$work/user-state as_user "$source_dir/tools/install.sh" "$build_dir" "$locked/other" \
    >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -eq 0 ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
    [[ $(cat "$work/err") != "bank: cannot install in $locked/other: "*"sudo make install"*"PREFIX=~/.local"* ]]; then
    fail "an install where the user may not write: status $status, standard error: $(cat "$work/err")"
  fi
  XDG_STATE_HOME=$work/user-state as_user "$source_dir/tools/uninstall.sh" "$work/cleaned" "$locked" \
    >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -eq 0 ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
    [[ $(cat "$work/err") != "bank: cannot remove "*"sudo make uninstall"* ]]; then
    fail "an uninstall where the user may not write: status $status, standard error: $(cat "$work/err")"
  fi
  [ "$(holds "$locked")" = "$before" ] || fail "where the user may not write, $locked changed"
  chmod -R u+w "$locked"
else
  echo "the cases where the user may not write are skipped: no user to run them as (setpriv, nobody)"
fi

[ "$failed" -ne 0 ] || echo "installed ${#want[@]} files into two prefixes, and removed each install; ${#cases[@]} cases of installs and uninstalls in turn"
exit "$failed"
