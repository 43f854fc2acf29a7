#!/usr/bin/env bash
# make test's last line (tools/test_all.sh), with stand-ins for make and
# ctest that fail where each case says: the verdict names every part that
# failed and those that passed, a tree that does not build is not tested,
# and the exit status is non-zero exactly when a part failed.
#
# usage: test_all_test.sh TOOLS_DIR
set -u
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# make TARGET JOBS=N fails where FAIL names TARGET; ctest --preset P runs
# 40 tests and fails 2 where FAIL names P-tests, 1 where it names P-one
# (in ctest's words, "1 tests failed") or P-single ("1 test failed"), and
# says it ran in RAN.
cat >"$work/bin/make" <<'STANDIN'
#!/bin/sh
case " $FAIL " in *" $1 "*) echo "make $1: error"; exit 2 ;; esac
STANDIN
cat >"$work/bin/ctest" <<'STANDIN'
#!/bin/sh
echo "$2" >>"$RAN"
case " $FAIL " in
  *" $2-tests "*) echo "95% tests passed, 2 tests failed out of 40"; exit 8 ;;
  *" $2-one "*) echo "98% tests passed, 1 tests failed out of 40"; exit 8 ;;
  *" $2-single "*) echo "98% tests passed, 1 test failed out of 40"; exit 8 ;;
esac
echo "100% tests passed, 0 tests failed out of 40"
STANDIN
chmod +x "$work/bin/make" "$work/bin/ctest"

# failing parts | exit status | the last line wanted | the presets whose tests ran
cases=(
  "|0|make test: everything passed: the test tree (40 tests), the sanitizer tree (40 tests), the static checks|test sanitize"
  "sanitize-tests|1|make test: FAILED: the sanitizer tree's tests (2 of 40 tests failed); passed: the test tree (40 tests), the static checks|test sanitize"
  "test-build|1|make test: FAILED: the test tree's build; passed: the sanitizer tree (40 tests), the static checks|sanitize"
  "lint|1|make test: FAILED: the static checks; passed: the test tree (40 tests), the sanitizer tree (40 tests)|test sanitize"
  "test-one|1|make test: FAILED: the test tree's tests (1 of 40 tests failed); passed: the sanitizer tree (40 tests), the static checks|test sanitize"
  "sanitize-single|1|make test: FAILED: the sanitizer tree's tests (1 of 40 tests failed); passed: the test tree (40 tests), the static checks|test sanitize"
  "test-tests sanitize lint|1|make test: FAILED: the test tree's tests (2 of 40 tests failed), the sanitizer tree's build, the static checks|test"
)
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r fail want_status want ran_want <<<"$entry"
  : >"$work/ran"
  FAIL=$fail RAN=$work/ran MAKE=make JOBS=1 PATH="$work/bin:$PATH" "$tools/test_all.sh" >"$work/out" 2>&1
  status=$?
  last=$(tail -n 1 "$work/out")
  ran=$(tr '\n' ' ' <"$work/ran" | sed 's/ $//')
  if [ "$status" -ne "$want_status" ] || [ "$last" != "$want" ] || [ "$ran" != "$ran_want" ]; then
    echo "failing '${fail}': status $status, ctest ran for '$ran', last line:"
    echo "  $last"
    echo "wanted status $want_status, ctest for '$ran_want', and:"
    echo "  $want"
    failed=1
  fi
done
[ "$failed" -ne 0 ] || echo "make test's last line is right in ${#cases[@]} cases"
exit "$failed"
