#!/usr/bin/env bash
# Runs the program on one command file, typing its name at the prompt, and
# compares every byte of standard output with the expected text: the prompt,
# the command phase's lines from EXPECTED, then the demonstration's lines.
# Also requires exit status 0 and nothing on standard error.
#
# usage: [BANK_RUNNER=...] run_case.sh BANK COMMAND_FILE EXPECTED [STDIN]
#   STDIN, if given, is a file typed at the console instead of the command
#   file's name and a line end; @FILE@ in it stands for the command file.
set -u
bank=$1 command_file=$2 expected=$3 stdin_file=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -n "$stdin_file" ]; then
  sed "s|@FILE@|$command_file|g" "$stdin_file" >"$work/stdin"
else
  printf '%s\n' "$command_file" >"$work/stdin"
fi
{ printf 'Enter filename: '; cat "$expected" "$here/demonstration.out"; } >"$work/want"

${BANK_RUNNER:-} "$bank" <"$work/stdin" >"$work/got" 2>"$work/err"
status=$?

failed=0
if [ "$status" -ne 0 ]; then echo "exit status $status, want 0"; failed=1; fi
if [ -s "$work/err" ]; then echo "standard error not empty:"; head -c 2000 "$work/err"; failed=1; fi
if ! cmp -s "$work/want" "$work/got"; then
  echo "standard output differs from $expected (- want, + got):"
  diff -u --label want --label got <(cat -A "$work/want") <(cat -A "$work/got") | head -n 60
  failed=1
fi
exit "$failed"
