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
# Then tools/limits.sh itself, on stand-ins for the programs it times and
# for date, whose clock gives each timed run the milliseconds that a case
# says: the median of the runs (the middle one; of an even count, the mean
# of the middle two), figures rounded up to 10 s written "10 s", and a
# count of runs under one refused at once.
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/bench" "$work/bin"
# bank: the prompt, a line, the demonstration's last lines, then it waits
# for the end of standard input, as the program does.
cat >"$work/build/bank" <<'STANDIN'
#!/bin/sh
read -r name
printf 'Enter filename: Inserted %s\nMap 3 content: \nTolven = Tolven   0\n' "$name"
cat >/dev/null
STANDIN
printf '#!/bin/sh\necho "A n1 1"\necho "A n2 2"\n' >"$work/build/bench/generate_commands"
printf '#!/bin/sh\ncat "$1"\n' >"$work/build/bench/write_floor"
# date +%s%N: the next line of CLOCK (a count of calls in CALLS); +%s: 0.
cat >"$work/bin/date" <<'STANDIN'
#!/bin/sh
[ "$1" = +%s%N ] || { echo 0; exit 0; }
calls=$(($(cat "$CALLS") + 1))
echo "$calls" >"$CALLS"
sed -n "${calls}p" "$CLOCK"
STANDIN
chmod +x "$work/build/bank" "$work/build/bench"/* "$work/bin/date"

# RUNS | bank's runs | the floor's | random's three | sorted's three (each
# in ms) | the four figures wanted: commands, writes, random, sorted
cases=(
  "5|3000 3100 2900 3500 3200|9996 9996 9996 9996 9996|9960 9960 9960|996 990 999|3.10 s|10 s|10 s|1.0 s"
  "4|1000 4000 2000 3000|250 250 260 260|90 80 100|12000 10000 11000|2.50 s|0.255 s|0.09 s|11 s"
  "1|2346|512|1549 1551 1500|1450 1460 1440|2.35 s|0.512 s|1.5 s|1.4 s"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r runs bank floor random sorted want_commands want_writes want_random want_sorted <<<"$entry"
  read -ra bank <<<"$bank"
  read -ra floor <<<"$floor"
  # The clock: each timed run starts 1 ms after the one before ended.
  {
    now=1000000000
    durations=()
    for i in "${!bank[@]}"; do durations+=("${bank[$i]}" "${floor[$i]}"); done
    for ms in "${durations[@]}" $random $sorted; do
      echo "$now"
      now=$((now + ms * 1000000))
      echo "$now"
      now=$((now + 1000000))
    done
  } >"$work/clock"
  echo 0 >"$work/calls"
  PATH="$work/bin:$PATH" CLOCK=$work/clock CALLS=$work/calls \
    "$source_dir/tools/limits.sh" "$work/build" "$runs" >"$work/out" 2>&1
  status=$?
  got=()
  for key in commands writes random sorted; do
    got+=("$(awk -v key="$key" '$1 == key {print $2 " " $3}' "$work/out")")
  done
  want=("$want_commands" "$want_writes" "$want_random" "$want_sorted")
  if [ "$status" -ne 0 ] || [ "${got[*]}" != "${want[*]}" ]; then
    echo "limits.sh with RUNS $runs: status $status, commands, writes, random, sorted: ${got[*]}"
    echo "  wanted: ${want[*]}; its output:"
    sed 's/^/  /' "$work/out"
    failed=1
  fi
done

# Fewer than one run, or no number: refused before anything is measured.
for runs in 0 00 x -1; do
  "$source_dir/tools/limits.sh" "$work/build" "$runs" >"$work/out" 2>&1
  status=$?
  if [ "$status" -ne 2 ] || [ "$(wc -l <"$work/out")" -ne 1 ] ||
    [[ $(cat "$work/out") != "limits: RUNS must be "*"at least 1, not '$runs'"* ]]; then
    echo "limits.sh with RUNS '$runs': status $status (wanted 2 and one line), output: $(cat "$work/out")"
    failed=1
  fi
done
[ "$failed" -ne 0 ] || echo "tools/limits.sh: medians and figures right in ${#cases[@]} cases, and RUNS under 1 refused"
exit "$failed"
