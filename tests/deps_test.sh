#!/usr/bin/env bash
# tools/deps.sh with stand-ins on PATH for the tools it looks for, for id
# (a user who is not root), sudo, apt-get and apt-cache, run from a copy of
# tools/ so that its log stays in a folder of its own; nothing is
# installed. Checks which compilers count as a C++ compiler (g++ is
# installed only where there is none), the usage error's status, and how it
# finds out whether sudo will work: sudo missing, refusing at once, and
# needing a password with no terminal, with a terminal that is not the
# controlling one, and at a terminal (the one case where sudo is asked).
#
# usage: deps_test.sh TOOLS_DIR
set -u
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! command -v script >/dev/null 2>&1 || ! command -v setsid >/dev/null 2>&1; then
  echo "SKIP: needs script and setsid (util-linux) for a terminal"
  exit 77
fi
mkdir -p "$work/tree/tools" "$work/system"
cp "$tools/deps.sh" "$tools/apt_install.sh" "$work/tree/tools/"
# What deps.sh and apt_install.sh use besides the stand-ins.
for tool in bash env mktemp rm grep sed tail cat wc mkdir; do
  ln -s "$(command -v "$tool")" "$work/system/$tool"
done
real_id=$(command -v id)

# The stand-ins. sudo acts as SUDO says, and logs each call in SUDO_LOG:
#   free      needs no password, and runs its command
#   password  needs one: -v shows its prompt (-p), then refuses
#   sorry     needs one, but -v refuses at once: the user may not use it
#   broken    refuses at once, whatever is asked
stand_ins() {
  local bin=$1
  mkdir -p "$bin"
  cat >"$bin/id" <<EOF
#!/bin/sh
[ "\$1" = -u ] && { echo 1000; exit 0; }
exec $real_id "\$@"
EOF
  cat >"$bin/sudo" <<'EOF'
#!/bin/sh
echo "$*" >>"$SUDO_LOG"
case $SUDO:$1 in
  free:-n) exit 0 ;;
  free:*) exec "$@" ;;
  password:-n | sorry:-n) echo "sudo: a password is required" >&2; exit 1 ;;
  password:-v) printf '%s\n' "$3" >/dev/tty; echo "sudo: 1 incorrect password attempt" >&2; exit 1 ;;
  sorry:-v) echo "Sorry, user tester may not run sudo on box." >&2; exit 1 ;;
  *) echo "sudo: /usr/bin/sudo must be owned by uid 0 and have the setuid bit set" >&2; exit 1 ;;
esac
EOF
  cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$APT_LOG"
EOF
  printf '#!/bin/sh\necho "  Candidate: 1.0"\n' >"$bin/apt-cache"
  for tool in cmake make valgrind; do printf '#!/bin/sh\n' >"$bin/$tool"; done
  chmod +x "$bin"/*
}

# name | C++ compilers on PATH | sudo (none: not installed) | standard input:
# null, tty (a terminal, the controlling one) or detached (a terminal, in a
# session with no controlling terminal) | exit status | the last line wanted
# (a shell pattern) | whether g++ is installed | whether sudo is asked for
# a password
cases=(
  "c++ alone|c++|free|null|0|deps: installed|no|no"
  "clang++ alone|clang++|free|null|0|deps: installed|no|no"
  "g++ alone|g++|free|null|0|deps: installed|no|no"
  "no compiler|-|free|null|0|deps: installed|yes|no"
  "no sudo|c++|none|null|1|deps: missing *gnuplot-nox, and sudo is not installed to install them; as root, type: apt-get update \&\& apt-get install --no-install-recommends *gnuplot-nox|no|no"
  "a password, no terminal|c++|password|null|1|deps: sudo refuses (it needs a password, and there is no terminal to ask on), so *gnuplot-nox cannot be installed; as root, type: apt-get update*|no|no"
  "a password, a terminal but none controlling|c++|password|detached|1|deps: sudo refuses (it needs a password, and there is no terminal to ask on),*|no|no"
  "a password, at a terminal|c++|password|tty|1|deps: sudo refuses (1 incorrect password attempt), so *gnuplot-nox cannot be installed; as root, type: apt-get update*|no|yes"
  "may not use sudo, at a terminal|c++|sorry|tty|1|deps: sudo refuses (Sorry, user tester may not run sudo on box.), so *|no|yes"
  "sudo broken|c++|broken|tty|1|deps: sudo refuses (/usr/bin/sudo must be owned by uid 0 and have the setuid bit set), so *|no|no"
)

failed=0
number=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name compilers sudo input want_status want gxx asked <<<"$entry"
  number=$((number + 1))
  bin=$work/bin$number
  stand_ins "$bin"
  [ "$sudo" != none ] || rm "$bin/sudo"
  [ "$compilers" = - ] || for compiler in $compilers; do printf '#!/bin/sh\n' >"$bin/$compiler"; done
  chmod +x "$bin"/*
  : >"$work/sudo.log"
  : >"$work/apt.log"
  run="PATH='$bin:$work/system' SUDO=$sudo SUDO_LOG='$work/sudo.log' APT_LOG='$work/apt.log' '$work/tree/tools/deps.sh' bench"
  case $input in
    null) env -u CXX bash -c "$run" </dev/null >"$work/out" 2>&1 ;;
    tty) env -u CXX script -qec "$run" /dev/null </dev/null >"$work/out" 2>&1 ;;
    detached) env -u CXX script -qec "setsid -w bash -c \"$run\"" /dev/null </dev/null >"$work/out" 2>&1 ;;
  esac
  status=$?
  tr -d '\r' <"$work/out" | grep -v '^$' >"$work/lines"
  last=$(tail -n 1 "$work/lines")
  installed=no
  grep -q '^install .* g++\( \|$\)' "$work/apt.log" && installed=yes
  was_asked=no
  grep -q '^-v' "$work/sudo.log" && was_asked=yes
  # A password is said to be asked for exactly where sudo did ask.
  prompt=no want_prompt=no
  grep -q 'asks for your password' "$work/lines" && prompt=yes
  [ "$sudo:$was_asked" != password:yes ] || want_prompt=yes
  # shellcheck disable=SC2053 # want is a pattern
  if [ "$status" -ne "$want_status" ] || [[ $last != $want ]] || [ "$installed" != "$gxx" ] ||
    [ "$was_asked" != "$asked" ] || [ "$prompt" != "$want_prompt" ]; then
    echo "case '$name': status $status, g++ installed: $installed, sudo asked: $was_asked, output:"
    sed 's/^/  /' "$work/lines"
    echo "wanted status $want_status, g++ installed: $gxx, sudo asked: $asked, and last: $want"
    failed=1
  fi
done

# A usage error: status 2, and the usage.
PATH="$bin:$work/system" "$work/tree/tools/deps.sh" nonsense >"$work/out" 2>&1
status=$?
if [ "$status" -ne 2 ] || [ "$(cat "$work/out")" != "usage: tools/deps.sh [test|bench]" ]; then
  echo "deps.sh nonsense: status $status (wanted 2), output: $(cat "$work/out")"
  failed=1
fi

[ "$failed" -ne 0 ] || echo "deps is right in ${#cases[@]} cases and its usage error"
exit "$failed"
