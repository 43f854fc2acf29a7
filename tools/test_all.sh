#!/usr/bin/env bash
# make test's parts, in order: the test tree built and its tests run, the
# sanitizer tree likewise, then the static checks. A part that fails does
# not stop the others (but a tree that does not build is not tested), and
# the last line says whether everything passed, or which parts failed:
#
#   make test: everything passed: the test tree (123 tests), the sanitizer tree (118 tests), the static checks
#   make test: FAILED: the sanitizer tree's tests; passed: the test tree, the static checks
#
# usage: [MAKE=make] [JOBS=N] tools/test_all.sh
set -uo pipefail
cd "${0%/*}/.." || exit 1
make=${MAKE:-make}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

passed=() failed=()
# Runs a part's command, its output shown; true when it succeeds.
part() { "$@" 2>&1 | tee "$log"; }
# From ctest's summary in the log: "N tests", or "F of N tests failed".
count() {
  sed -n -e 's/.* 0 tests failed out of \([0-9]*\)$/\1 tests/p' \
    -e 's/.* \([1-9][0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 of \2 tests failed/p' "$log" |
    tail -n 1
}

# A tree: name, make target, ctest preset.
tree() {
  local name=$1 target=$2 preset=$3
  if ! part "$make" "$target" "JOBS=$jobs"; then
    failed+=("$name's build")
  elif ! part ctest --preset "$preset" -j "$jobs"; then
    failed+=("$name's tests ($(count))")
  else
    passed+=("$name ($(count))")
  fi
}

tree "the test tree" test-build test
tree "the sanitizer tree" sanitize sanitize
if part "$make" lint "JOBS=$jobs"; then
  passed+=("the static checks")
else
  failed+=("the static checks")
fi

list() {
  local text=$1
  shift
  for item in "$@"; do text+=", $item"; done
  printf '%s' "$text"
}
if [ "${#failed[@]}" -eq 0 ]; then
  echo "make test: everything passed: $(list "${passed[@]}")"
  exit 0
fi
line="make test: FAILED: $(list "${failed[@]}")"
[ "${#passed[@]}" -eq 0 ] || line+="; passed: $(list "${passed[@]}")"
echo "$line"
exit 1
