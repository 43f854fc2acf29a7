#!/usr/bin/env bash
# Runs the program on one command file, typing its name at the prompt, and
# compares every byte of standard output with the expected text: the prompt,
# the command phase's lines from EXPECTED, then the demonstration's lines.
# Also requires the exit status and standard error given (0 and nothing,
# unless told otherwise).
#
# usage: [BANK_RUNNER=...] run_case.sh BANK COMMAND_FILE EXPECTED [OPTION...]
#   --stdin FILE   typed at the console instead of the command file's name
#                  and a line end
#   --stderr FILE  the expected standard error
#   --status N     the expected exit status
# In the files of --stdin and --stderr, @FILE@ stands for the command file.
set -u
bank=$1 command_file=$2 expected=$3
shift 3
stdin_file='' stderr_file='' want_status=0
while [ $# -gt 0 ]; do
  case $1 in
    --stdin) stdin_file=$2 ;;
    --stderr) stderr_file=$2 ;;
    --status) want_status=$2 ;;
    *) echo "run_case.sh: unknown option $1"; exit 2 ;;
  esac
  shift 2
done
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

substitute() { sed "s|@FILE@|$command_file|g" "$1"; }
if [ -n "$stdin_file" ]; then
  substitute "$stdin_file" >"$work/stdin"
else
  printf '%s\n' "$command_file" >"$work/stdin"
fi
{ printf 'Enter filename: '; cat "$expected" "$here/demonstration.out"; } >"$work/want"
if [ -n "$stderr_file" ]; then substitute "$stderr_file"; fi >"$work/want_err"

${BANK_RUNNER:-} "$bank" <"$work/stdin" >"$work/got" 2>"$work/err"
status=$?

failed=0
if [ "$status" -ne "$want_status" ]; then
  echo "exit status $status, want $want_status"
  failed=1
fi
if ! cmp -s "$work/want_err" "$work/err"; then
  echo "standard error differs (- want, + got):"
  diff -u --label want --label got "$work/want_err" "$work/err" | head -c 2000
  failed=1
fi
if ! cmp -s "$work/want" "$work/got"; then
  echo "standard output differs from $expected (- want, + got):"
  diff -u --label want --label got <(cat -A "$work/want") <(cat -A "$work/got") | head -n 60
  failed=1
fi
exit "$failed"
