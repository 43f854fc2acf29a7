#!/usr/bin/env bash
# The limits in speed and memory agree: README.md's Limits section and the
# manual page's NOTES each state every figure of tools/limits.txt, their
# one source, and no other figure of time or memory (a number followed by
# s, ms, seconds, MB, KB, GB or bytes, or a count of cores), so that a
# figure changed in one place and not the others fails here.
#
# usage: limits_test.sh SOURCE_DIR
set -u
source_dir=$1
failed=0

# A section's text on one line: roff's escapes for a hyphen and a space
# undone, each run of whitespace one space.
section() {
  sed -n "/$2/,\$p" "$1" | sed '1d' | sed "/$3/,\$d" |
    sed -e 's/\\-/-/g' -e 's/\\ / /g' | tr -s ' \n\t' '   '
}
readme=$(section "$source_dir/README.md" '^## Limits$' '^## ')
page=$(section "$source_dir/man/bank.1" '^\.SH NOTES$' '^\.SH ')

figures=()
while IFS='|' read -r key text what; do
  case $key in '' | '#'*) continue ;; esac
  figures+=("$text")
done <"$source_dir/tools/limits.txt"
if [ "${#figures[@]}" -eq 0 ]; then
  echo "tools/limits.txt holds no figure"
  exit 1
fi

for document in README.md man/bank.1; do
  if [ "$document" = README.md ]; then text=$readme; else text=$page; fi
  if [ -z "$text" ]; then
    echo "$document: no section of limits found"
    failed=1
    continue
  fi
  for figure in "${figures[@]}"; do
    # The figure whole: no digit or decimal point before it, no letter after.
    if ! grep -qE "(^|[^0-9.,])${figure//./\\.}([^[:alnum:]]|$)" <<<"$text"; then
      echo "$document does not state $figure (tools/limits.txt)"
      failed=1
    fi
  done
  while IFS= read -r stated; do
    known=no
    for figure in "${figures[@]}"; do [ "$stated" != "$figure" ] || known=yes; done
    if [ "$known" = no ]; then
      echo "$document states $stated, which tools/limits.txt does not hold"
      failed=1
    fi
  done < <(grep -oP '(?<![0-9.,])[0-9][0-9.,]*(?: (?:s|ms|seconds?|MB|KB|GB|MiB|bytes)|-cores?)(?![[:alnum:]])' <<<"$text")
done

[ "$failed" -ne 0 ] || echo "README.md and man/bank.1 state the ${#figures[@]} figures of tools/limits.txt, and no other"
exit "$failed"
