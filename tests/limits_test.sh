#!/usr/bin/env bash
# Every figure that the documents state has one source, tools/limits.txt:
# each document states each figure that the source lists for it, and no
# figure of time, size or count that the source does not hold (a number
# followed by a unit of time, MB, GB, bytes, packages or tests, or a count
# of cores), so that a figure changed in one place and not the others, or
# two documents that give one measurement two values, fail here. The
# documents: README.md, man/bank.1, CONTRIBUTING.md, bench/README.md above
# its Records (which name their own commits) and make help's lines of the
# Makefile.
#
# usage: limits_test.sh SOURCE_DIR
set -u
source_dir=$1
failed=0

# A document's text on one line, as a reader sees it: roff's escapes for a
# hyphen and a space undone, each run of whitespace one space.
flat() { sed -e 's/\\-/-/g' -e 's/\\ / /g' | tr -s ' \n\t' '   '; }
text_of() {
  local file=$source_dir/$1
  case $1 in
    bench/README.md) sed '/^## Records$/,$d' "$file" | flat ;;
    Makefile) sed -n '/^help:$/,/^$/p' "$file" | sed -n 's/^\t@echo "\(.*\)"$/\1/p' | flat ;;
    *) flat <"$file" ;;
  esac
}
# Every figure of time, size or count in standard input, one a line.
figures_in() {
  grep -oP '(?<![0-9.,])[0-9][0-9.,]*(?: (?:min(?: [0-9]+ s)?|minutes?(?: [0-9]+ seconds?)?|s|ms|µs|ns|seconds?|hours?|MB|GB|bytes|packages|tests)|-cores?)(?![[:alnum:]])'
}

keys=() figures=() stated_in=()
while IFS='|' read -r key text documents what; do
  case $key in '' | '#'*) continue ;; esac
  if [ -z "$text" ] || [ -z "$documents" ] || [ -z "$what" ]; then
    echo "tools/limits.txt: $key lacks its figure, its documents or what it was measured on"
    failed=1
  fi
  keys+=("$key") figures+=("$text") stated_in+=("$documents")
done <"$source_dir/tools/limits.txt"
if [ "${#figures[@]}" -eq 0 ]; then
  echo "tools/limits.txt holds no figure"
  exit 1
fi

for document in README.md man/bank.1 CONTRIBUTING.md bench/README.md Makefile; do
  text=$(text_of "$document")
  if [ -z "$text" ]; then
    echo "$document: no text found"
    failed=1
    continue
  fi
  for i in "${!figures[@]}"; do
    case " ${stated_in[$i]} " in *" $document "*) ;; *) continue ;; esac
    # The figure whole: no digit or decimal point before it, no letter after.
    if ! grep -qE "(^|[^0-9.,])${figures[$i]//./\\.}([^[:alnum:]]|$)" <<<"$text"; then
      echo "$document does not state ${keys[$i]}, ${figures[$i]} (tools/limits.txt)"
      failed=1
    fi
  done
  while IFS= read -r stated; do
    known=no
    for i in "${!figures[@]}"; do
      case " ${stated_in[$i]} " in *" $document "*) ;; *) continue ;; esac
      [ "$stated" != "${figures[$i]}" ] || known=yes
    done
    if [ "$known" = no ]; then
      echo "$document states $stated, which tools/limits.txt does not hold for it"
      failed=1
    fi
  done < <(figures_in <<<"$text")
done

[ "$failed" -ne 0 ] || echo "the documents state the ${#figures[@]} figures of tools/limits.txt, each where it lists it, and no other"
exit "$failed"
