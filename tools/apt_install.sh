#!/usr/bin/env bash
# Installs Debian packages: one `apt-get update`, then one `apt-get install`
# without recommended packages, through sudo when not run as root, the
# package manager's output kept in LOG. When it cannot, it says why in one
# line on standard error, with the log's path, and fails:
#
#   deps: apt-get update failed (cannot reach the package source: connection refused); see LOG
#   deps: no package libfoo-dev in the package lists; see LOG
#   deps: apt-get install failed (REASON); see LOG
#
# apt-get update succeeds even when no package list could be fetched, so a
# failed fetch counts as a failed update when a package asked for is then
# unknown. apt's own settings apply, APT_CONFIG included.
#
# usage: tools/apt_install.sh LOG PACKAGE...
set -uo pipefail
log=$1
shift
packages=("$@")

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

mkdir -p "${log%/*}"
: >"$log"
# sudo clears the environment: apt's settings are passed on.
settings=(DEBIAN_FRONTEND=noninteractive)
[ -z "${APT_CONFIG:-}" ] || settings+=("APT_CONFIG=$APT_CONFIG")
apt() { "${sudo[@]}" env "${settings[@]}" apt-get "$@" >>"$log" 2>&1; }

# What went wrong, in a few words, from what apt wrote to the log since its
# line FROM.
reason() {
  local text what
  text=$(tail -n "+$1" "$log")
  if grep -q 'Connection refused' <<<"$text"; then
    what='cannot reach the package source: connection refused'
  elif grep -qE 'Temporary failure resolving|Could not resolve' <<<"$text"; then
    what="cannot reach the package source: its host name does not resolve"
  elif grep -qE 'timed out|Network is unreachable|No route to host' <<<"$text"; then
    what='cannot reach the package source: no answer from it'
  elif grep -qE 'NO_PUBKEY|is not signed|signatures? (couldn.t|could not) be verified' <<<"$text"; then
    what="the package lists' signatures cannot be checked"
  elif grep -qE 'Could not get lock|Unable to acquire the dpkg' <<<"$text"; then
    what='another package manager holds its lock'
  elif what=$(grep -m1 -E '^(W|E): Failed to fetch ' <<<"$text"); then
    what="cannot fetch from the package source: ${what##*  }"
  elif ! what=$(grep -m1 '^E: ' <<<"$text" | sed 's/^E: //') || [ -z "$what" ]; then
    what='apt gave no reason'
  fi
  printf '%s' "$what"
}

if ! apt update; then
  echo "deps: apt-get update failed ($(reason 1)); see $log" >&2
  exit 1
fi

# A package is known when the lists (or the installed system) hold a version
# of it that can be installed. (Read whole: grep -q would end the pipe early.)
unknown=()
for package in "${packages[@]}"; do
  policy=$(apt-cache policy "$package" 2>/dev/null) || policy=''
  grep -q 'Candidate: [^(]' <<<"$policy" || unknown+=("$package")
done
if [ "${#unknown[@]}" -gt 0 ]; then
  if grep -qE '^(W|E): (Failed to fetch|Some index files failed)' "$log"; then
    echo "deps: apt-get update failed ($(reason 1)); see $log" >&2
  else
    [ "${#unknown[@]}" -eq 1 ] && noun=package || noun=packages
    echo "deps: no $noun ${unknown[*]} in the package lists; see $log" >&2
  fi
  exit 1
fi

from=$(($(wc -l <"$log") + 1))
if ! apt install -y --no-install-recommends "${packages[@]}"; then
  echo "deps: apt-get install failed ($(reason "$from")); see $log" >&2
  exit 1
fi
