#!/usr/bin/env bash
# Measures, on this machine and the programs of BUILD_DIR, every figure
# that the documents state (README.md, the manual page, CONTRIBUTING.md,
# bench/README.md above its Records, make help), and prints each beside
# the figure that tools/limits.txt, their one source, holds, with the
# ledger or run it was measured on. With --write it also times make test
# and make bench in a fresh clone of this repository's HEAD (as long again
# as the two take), then puts the new figures in tools/limits.txt and in
# every document that states them, in place of the old ones;
# tests/limits_test.sh checks that they agree. `make limits` builds what it needs and runs it
# (`make limits WRITE=yes` with --write: the one command that measures and
# writes every figure). Without --write it takes the time that
# tools/limits.txt states as "limits".
#
# The workloads (fixed seeds, so the same on every run):
#   commands     3,000,000 commands over 750,000 names (generate_commands
#                random), output to a file: bank, and the write floor (the
#                same lines, one write each, nothing else), medians of RUNS
#                (5 unless given; of an even count, the mean of the middle two)
#   random       100,000 accounts added, then given a deposit each, in a
#                random order of names; sorted: the same in sorted order
#                (generate_commands ascending), medians of three
#   short_names  peak resident memory of a million accounts of 9-byte
#                names; per_account that over a million
#   long_names   peak resident memory of 100,000 accounts of 61-byte names
#   packages     what make test installs (tools/packages.sh), measured only
#                where all of it is missing but g++, cmake, make and git;
#                download and disk, their sizes
#   limits       this script's own time, without --write
#   make_test, make_bench: make test and make bench with JOBS=4, timed in
#                a fresh clone, with --write only
# A figure marked "setting:" in tools/limits.txt is not measured; one not
# measured is kept as it is stated.
#
# usage: tools/limits.sh BUILD_DIR [--write] [RUNS]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: tools/limits.sh BUILD_DIR [--write] [RUNS]" >&2
  exit 2
fi
build=$(realpath -m -- "$1")
shift
cd "${0%/*}/.."
write=no runs=5
for arg in "$@"; do
  case $arg in
    --write) write=yes ;;
    '' | *[!0-9]*)
      echo "limits: RUNS must be a whole number of at least 1, not '$arg'" >&2
      exit 2
      ;;
    *)
      if [ "$((10#$arg))" -lt 1 ]; then
        echo "limits: RUNS must be at least 1, not '$arg': a median needs one run or more" >&2
        exit 2
      fi
      runs=$((10#$arg))
      ;;
  esac
done
for program in bank bench/generate_commands bench/write_floor; do
  if [ ! -x "$build/$program" ]; then
    echo "limits: missing $build/$program; make limits builds it" >&2
    exit 1
  fi
done
source=tools/limits.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
started=$(date +%s)

# median, milliseconds and floor, as the benchmarks take them.
# shellcheck source=bench/measure.sh
. bench/measure.sh
run() { printf '%s\n' "$1" | "$build/bank" >"$2" 2>/dev/null; }
# Seconds from milliseconds, to two significant digits under 10 s (0.09,
# 6.2), to the second above; three under 10 s where SIG is 3 (2.98). The
# digits are those of the rounded value: 9,996 ms is 10, not 10.00.
seconds() {
  awk -v ms="$1" -v sig="${2:-2}" '
    function decimals(x) { return x >= 10 ? 0 : x >= 1 ? sig - 1 : sig }
    BEGIN {
      s = ms / 1000
      printf "%.*f", decimals(sprintf("%.*f", decimals(s), s) + 0), s
    }'
}
# Peak resident memory in kB of bank on FILE: standard input stays open, so
# bank waits at its end, where its peak is read; then standard input ends.
peak_kb() {
  local file=$1 out=$work/peak.out pid peak
  rm -f "$work/in" && mkfifo "$work/in"
  "$build/bank" <"$work/in" >"$out" 2>/dev/null &
  pid=$!
  exec 3>"$work/in"
  printf '%s\n' "$file" >&3
  # The demonstration's last line is the end of the output.
  until [ "$(tail -n 1 "$out" 2>/dev/null)" = "Tolven = Tolven   0" ] &&
    grep -q '^Map 3 content' "$out"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "limits: bank ended before its final wait on $file" >&2
      exit 1
    fi
    sleep 0.05
  done
  peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$pid/status")
  exec 3>&-
  wait "$pid"
  echo "$peak"
}
megabytes() { awk -v kb="$1" -v n="${2:-1000000}" 'BEGIN {printf "%.0f", kb * 1024 / n}'; }
# A time of whole seconds as the documents write it: 52 s, 3 min 7 s.
duration() {
  if [ "$1" -lt 60 ]; then echo "$1 s"; else echo "$(($1 / 60)) min $(($1 % 60)) s"; fi
}

# A random order of COUNT numbers from 0, with a fixed seed.
shuffled() {
  awk -v n="$1" 'BEGIN {
    srand(1)
    for (i = 0; i < n; i++) a[i] = i
    for (i = n - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = a[i]; a[i] = a[j]; a[j] = t }
    for (i = 0; i < n; i++) print a[i]
  }'
}

declare -A got
got[cores]="$(nproc)-core"

# Speed: bank and the write floor, alternating.
"$build/bench/generate_commands" random 3000000 1 >"$work/commands.txt"
run "$work/commands.txt" "$work/bank.out"
bank_times=() floor_times=()
for _ in $(seq "$runs"); do
  bank_times+=("$(milliseconds run "$work/commands.txt" "$work/timed.out")")
  floor_times+=("$(milliseconds floor "$work/bank.out" "$work/floor.out")")
done
cmp -s "$work/floor.out" "$work/bank.out" || { echo "limits: the floor wrote other text" >&2; exit 1; }
got[commands]="$(seconds "$(printf '%s\n' "${bank_times[@]}" | median)" 3) s"
got[writes]="$(seconds "$(printf '%s\n' "${floor_times[@]}" | median)" 3) s"
rm -f "$work/commands.txt" "$work"/*.out

# Sorted names: the adds in ascending order, then in a random order, the
# deposits after them the same in both.
"$build/bench/generate_commands" ascending 200000 1 >"$work/sorted.txt"
{
  head -n 100000 "$work/sorted.txt" | paste - <(shuffled 100000) | sort -k 4n | cut -f 1
  tail -n +100001 "$work/sorted.txt"
} >"$work/random.txt"
for order in random sorted; do
  times=()
  for _ in 1 2 3; do times+=("$(milliseconds run "$work/$order.txt" "$work/out")"); done
  got[$order]="$(seconds "$(printf '%s\n' "${times[@]}" | median)") s"
done

# Memory.
shuffled 1000000 | awk '{printf "A n%08d %d\n", $1, $1 % 1000}' >"$work/short.txt"
kb=$(peak_kb "$work/short.txt")
got[short_names]="$(megabytes "$kb") MB"
got[per_account]="$(megabytes "$kb") bytes"
long=$(printf 'x%.0s' $(seq 52))
shuffled 100000 | awk -v p="$long" '{printf "A %sn%08d %d\n", p, $1, $1 % 1000}' >"$work/long.txt"
got[long_names]="$(megabytes "$(peak_kb "$work/long.txt")") MB"
rm -f "$work/short.txt" "$work/long.txt"

# What make test installs: measurable only where it is all missing.
measured_packages=$(tools/packages.sh)
if [ -n "$measured_packages" ]; then
  IFS='|' read -r 'got[packages]' 'got[download]' 'got[disk]' <<<"$measured_packages"
fi
got[limits]=$(duration $(($(date +%s) - started)))

# make test and make bench, each timed in a fresh clone of HEAD, with
# everything they need installed; make bench's output is kept in
# build/logs/limits-bench.txt for reading.
timed_target() {
  local clone=$work/clone start status=0
  rm -rf "$clone"
  git clone -q . "$clone"
  start=$(date +%s)
  make -C "$clone" "$1" JOBS=4 >"$work/$1.txt" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    mkdir -p build/logs
    cp "$work/$1.txt" "build/logs/limits-$1.txt"
    tail -n 1 "$work/$1.txt" >&2
    echo "limits: make $1 failed in a fresh clone (status $status); its output is in build/logs/limits-$1.txt" >&2
    exit 1
  fi
  duration $(($(date +%s) - start))
  rm -rf "$clone"
}
if [ "$write" = yes ]; then
  echo "limits: timing make test and make bench in a fresh clone (as long as the two take)"
  got[make_test]=$(timed_target test)
  got[make_bench]=$(timed_target bench)
  mkdir -p build/logs
  cp "$work/bench.txt" build/logs/limits-bench.txt
  echo "limits: make bench's output is in build/logs/limits-bench.txt"
fi

# The table: each figure as measured (- where it is not measured here),
# beside its source's; a figure not measured keeps its stated text.
changed=0
printf '%-12s %-10s %-10s %s\n' figure measured stated "measured on"
while IFS='|' read -r key text documents what; do
  case $key in '' | '#'*) continue ;; esac
  if [ -z "${got[$key]+set}" ]; then
    case $key,$what in
      packages,* | download,* | disk,* | make_test,* | make_bench,* | *,setting:*) ;;
      *) echo "limits: $source names $key, which is not measured here" >&2; exit 1 ;;
    esac
    printf '%-12s %-10s %-10s %s\n' "$key" - "$text" "$what"
    got[$key]=$text
    continue
  fi
  printf '%-12s %-10s %-10s %s\n' "$key" "${got[$key]}" "$text" "$what"
  [ "${got[$key]}" = "$text" ] || changed=1
done <"$source"
[ -n "$measured_packages" ] || echo "limits: the packages were not measured: this system lacks none of them (tools/packages.sh on a Debian 12 system with only g++, cmake, make and git measures them)"
[ "$write" = yes ] || echo "limits: make_test and make_bench are timed with --write only"
echo "limits: measured in $(($(date +%s) - started)) s on $(nproc) cores"

if [ "$write" = no ]; then
  [ "$changed" -eq 0 ] || echo "limits: tools/limits.sh $build --write puts the measured figures in $source and every document that states them"
  exit 0
fi

# The old text of each figure becomes the new one, in one pass over each
# document that states it (the part of bench/README.md above its Records;
# make help's lines of the Makefile). A space in a figure may be a line end
# there, or in the page "\ "; a hyphen in the page is written \-.
replace() {
  perl -0777 -e '
    my ($file, $section, @pairs) = @ARGV;
    my (%new, @alternatives);
    for (@pairs) {
      my ($old, $new) = split /\t/;
      die "limits: two figures of $file are both $old: edit it by hand\n" if exists $new{$old};
      $new{$old} = $new;
      push @alternatives, join q{(?:\s+|\\\\ )}, map {
        join q{(?:-|\\\\-)}, map { quotemeta } split /-/, $_, -1
      } split / /, $old;
    }
    my $pattern = join "|", @alternatives;
    open my $in, "<", $file or die "limits: $file: $!\n";
    my $text = <$in>;
    close $in;
    my $roff = $file =~ /\.1$/;
    $text =~ s{($section)}{
      my $part = $1;
      $part =~ s{(?<![\d.,])($pattern)(?![\w])}{
        (my $old = $1) =~ s/\\-/-/g;
        $old =~ s/(?:\s+|\\ )/ /g;
        my $new = $new{$old};
        $new =~ s/-/\\-/g if $roff;
        $new
      }ge;
      $part
    }se or die "limits: no part to write in $file\n";
    open my $out, ">", $file or die "limits: $file: $!\n";
    print $out $text;
  ' "$@"
}
# Each document's part that states figures, as a Perl pattern.
part_of() {
  case $1 in
    bench/README.md) printf '%s' '\A.*?(?=\n## Records\n)' ;;
    Makefile) printf '%s' '\nhelp:\n.*?\n\n' ;;
    *) printf '%s' '\A.*\z' ;;
  esac
}
for document in README.md man/bank.1 CONTRIBUTING.md bench/README.md Makefile; do
  pairs=()
  while IFS='|' read -r key text documents what; do
    case $key in '' | '#'*) continue ;; esac
    case " $documents " in *" $document "*) pairs+=("$text"$'\t'"${got[$key]}") ;; esac
  done <"$source"
  [ "${#pairs[@]}" -eq 0 ] || replace "$document" "$(part_of "$document")" "${pairs[@]}"
done
{
  sed -n '/^#/p' "$source"
  while IFS='|' read -r key text documents what; do
    case $key in '' | '#'*) continue ;; esac
    printf '%s|%s|%s|%s\n' "$key" "${got[$key]}" "$documents" "$what"
  done < <(grep -v '^#' "$source")
} >"$work/limits.txt"
mv "$work/limits.txt" "$source"
echo "limits: wrote the measured figures in $source and every document that states them"
# A figure whose old text was not found (reworded by hand) is left to edit.
tests/limits_test.sh . || {
  echo "limits: edit those by hand, then run tests/limits_test.sh ." >&2
  exit 1
}
