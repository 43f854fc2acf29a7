#!/usr/bin/env bash
# Runs a command with its output kept in a log file instead of shown. It
# prints nothing when the command succeeds; when it fails, it prints the
# whole log, names the log, and fails with the command's status.
#
# usage: tools/quietly.sh LOG COMMAND [ARG ...]
set -uo pipefail
log=$1
shift
mkdir -p "${log%/*}"
"$@" >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "bank: '$*' failed (status $status); its output is in $log" >&2
fi
exit "$status"
