#!/usr/bin/env bash
# Checks the manual page for broken formatting: groff with every warning on
# (-ww) must say nothing, and no line of the page as man shows it on an
# 80-column terminal may be wider; where groff is missing, mandoc's linter
# must say nothing. Exits 77, skipped, when neither is installed.
#
# usage: man_page_test.sh PAGE
set -u
page=$1
if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf 'groff -man -ww finds fault with %s:\n%s\n' "$page" "$warnings"
    exit 1
  fi
  # As man formats it for 80 columns, in plain ASCII.
  wide=$(groff -man -Tascii -P-cbou -rLL=78n "$page" 2>&1 | awk 'length > 80 {print NR ": " $0}')
  if [ -n "$wide" ]; then
    printf 'lines of %s wider than 80 columns:\n%s\n' "$page" "$wide"
    exit 1
  fi
  echo "groff: $page is clean"
elif command -v mandoc >/dev/null 2>&1; then
  warnings=$(mandoc -T lint -W warning "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf 'mandoc -T lint finds fault with %s:\n%s\n' "$page" "$warnings"
    exit 1
  fi
  echo "mandoc: $page is clean"
else
  echo "SKIP: neither groff nor mandoc is installed (make deps installs groff)"
  exit 77
fi
