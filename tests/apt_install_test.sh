#!/usr/bin/env bash
# tools/apt_install.sh where it cannot install: apt pointed (through
# APT_CONFIG) at package sources that cannot be reached or hold nothing, in
# a folder of its own, so that the system's package lists stay as they are
# and nothing is installed. Each case wants exit status 1 and one line on
# standard error that says why, with the log's path.
#
# Needs apt-get and root (as a normal user the script would ask sudo);
# exits 77, skipped, otherwise.
#
# usage: apt_install_test.sh TOOLS_DIR
set -u
tools=$1
if ! command -v apt-get >/dev/null 2>&1; then
  echo "SKIP: no apt-get on this system"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root (as a normal user apt_install.sh asks sudo)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts"
cat >"$work/apt.conf" <<EOF
Dir::Etc::sourcelist "$work/sources.list";
Dir::Etc::sourceparts "$work/parts";
Dir::Etc::parts "$work/parts";
Dir::Etc::preferencesparts "$work/parts";
Dir::State::Lists "$work/lists";
Dir::Cache "$work/cache";
Acquire::Retries "0";
APT::Sandbox::User "root";
EOF
log=$work/logs/deps.log
absent=bank-test-no-such-package

# name | package source (a sources.list line, or none) | packages | the line
# wanted (a shell pattern; LOG stands for the log's path)
cases=(
  "refused|deb http://127.0.0.1:9/debian bookworm main|$absent|deps: apt-get update failed (cannot reach the package source: connection refused); see LOG"
  "no lists at the source|deb file:$work/nowhere bookworm main|$absent|deps: apt-get update failed (*Release*); see LOG"
  "no source||$absent|deps: no package $absent in the package lists; see LOG"
  "two unknown among known||bash $absent $absent-2|deps: no packages $absent $absent-2 in the package lists; see LOG"
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name source packages want <<<"$entry"
  printf '%s\n' "$source" >"$work/sources.list"
  rm -rf "$work/lists" && mkdir -p "$work/lists/partial"
  # shellcheck disable=SC2086 # the packages are words
  APT_CONFIG=$work/apt.conf "$tools/apt_install.sh" "$log" $packages >"$work/out" 2>"$work/err"
  status=$?
  want=${want//LOG/$log}
  got=$(cat "$work/err")
  lines=$(wc -l <"$work/err")
  # shellcheck disable=SC2053 # want is a pattern
  if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || [[ $got != $want ]]; then
    echo "case '$name': status $status, $lines line(s) on standard error:"
    cat "$work/err"
    echo "wanted status 1 and: $want"
    failed=1
  elif [ ! -s "$log" ]; then
    echo "case '$name': the log $log is empty"
    failed=1
  else
    echo "case '$name': $got"
  fi
done
exit "$failed"
