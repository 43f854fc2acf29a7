#!/usr/bin/env bash
# The release's one number is the build's (project(bank VERSION ...) in
# CMakeLists.txt): the manual page's title line names it as "bank VERSION",
# and CHANGELOG.md's first release entry is "## VERSION ...".
#
# usage: version_test.sh VERSION SOURCE_DIR
set -u
version=$1 source_dir=$2
failed=0

title=$(grep -m1 '^\.TH ' "$source_dir/man/bank.1")
# .TH NAME SECTION DATE "SOURCE" "MANUAL": the source is the fourth field.
source=$(sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "\([^"]*\)".*/\1/p' <<<"$title")
if [ "$source" != "bank $version" ]; then
  echo "man/bank.1 names '$source' in its title line ($title), not 'bank $version'"
  failed=1
fi

entry=$(grep -m1 -E '^## [0-9]' "$source_dir/CHANGELOG.md")
if [[ $entry != "## $version "* && $entry != "## $version" ]]; then
  echo "CHANGELOG.md's first release entry is '$entry', not '## $version'"
  failed=1
fi

[ "$failed" -ne 0 ] || echo "the build, the manual page and CHANGELOG.md all name $version"
exit "$failed"
