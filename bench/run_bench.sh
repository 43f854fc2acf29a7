#!/usr/bin/env bash
# The benchmark matrix (make bench): bank against the baseline program on
# every kind of ledger that generate_commands makes, with fixed seeds.
#
# 1. User-space instructions (valgrind --tool=callgrind) of bank and the
#    baseline on each workload at a tenth of the timing size, after checking
#    that their outputs are byte-identical; with the target ratio of each.
# 2. Wall time on the random ledger, output to a file, at 300,000 and
#    3,000,000 commands (and at 300,000 times SCALE too, when SCALE is more
#    than 10): bank, the write floor (the same output, one write per line,
#    no other work) and the baseline, medians of alternating runs; the
#    figure is bank's time above the floor as a share of the baseline's.
# 3. The map micro benchmarks (Google Benchmark), where they were built,
#    as two tables: Map against std::map on 100,000 random keys, and
#    finding keys together in a map of 2,097,152.
# 4. The orders of the names (bench/orders.sh): export ledgers in five
#    orders and the two crafted ledgers against their targets, and, where
#    gnuplot is installed, a picture of time against the number of
#    accounts, BUILD_DIR/bench/orders.png.
# 5. A closing line: the targets missed, what a miss means, and that the
#    exit status does not count them.
#
# Every table is a Markdown table with a title that gives its units and
# its terms (bench/README.md says more); whole numbers are written with
# thousands separators. No program's standard error reaches the terminal
# during a timed run, so that bank's progress line is never drawn there.
#
# It first checks that every tool and program it needs is here, and names
# what is missing in one line; `make bench` installs and builds them all.
#
# usage: [SCALE=N] run_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/run_bench.sh BUILD_DIR [RUNS]" >&2
  exit 2
fi
build=$1 runs=${2:-5} scale=${SCALE:-10}
case $runs in
  '' | *[!0-9]* | 0)
    echo "bench: RUNS must be a whole number of at least 1, not '$runs'" >&2
    exit 2
    ;;
esac
case $scale in
  '' | *[!0-9]* | 0)
    echo "bench: SCALE must be a whole number of at least 1, not '$scale'" >&2
    exit 2
    ;;
esac
work=$build/bench/data
generate=$build/bench/generate_commands

missing=()
for tool in valgrind awk sed sort seq cmp date nproc uname; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# date must give nanoseconds (GNU date).
if command -v date >/dev/null 2>&1 && ! [[ $(date +%N) =~ ^[0-9]+$ ]]; then
  missing+=("a date that prints nanoseconds (GNU coreutils)")
fi
for program in bank bench/baseline bench/write_floor bench/generate_commands; do
  [ -x "$build/$program" ] || missing+=("$build/$program")
done
if [ "${#missing[@]}" -gt 0 ]; then
  list=${missing[0]}
  for item in "${missing[@]:1}"; do list+=", $item"; done
  echo "bench: missing $list; make bench installs and builds what it needs" >&2
  exit 1
fi
mkdir -p "$work"
export BENCH_TARGETS=$work/targets.txt
: >"$BENCH_TARGETS"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
# shellcheck source=bench/timing.sh
. "${0%/*}/timing.sh"

instructions() {
  printf '%s\n' "$2" | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" \
    2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

# workload | commands | target ratio (at most) | note
rows=(
  "random|30000|0.18|over 7,500 names of 5 to 12 letters"
  "prefixed|30000|0.22|ids with long common prefixes, 16 to 40 bytes"
  "listing|80000|0.25|2,000 accounts, listed 40 times"
  "absent|30000|0.22|80% of D, W and R on names that do not exist"
  "long-amounts|30000|0.25|amounts of 16 to 20 significant digits"
  "scientific|30000|0.22|amounts in exponent notation"
  "large|30000|0.22|amounts of 1e7 and more"
  "tiny|30000|0.22|amounts under 1e-4"
  "churn|30000|0.22|adds and removes, a few hundred accounts alive"
  "long-names|3000|0.50|names of 1 to 10 KB"
  "ascending|4000|0.22|names in ascending order: a chain, searched through the map's index"
  "descending|4000|0.22|names in descending order: a chain, searched through the map's index"
  "zigzag|4000|0.22|names from both ends in turn: two chains, searched through the index"
)

# The compiler that built the programs, as the build tree records it.
compiler=$(cat "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null |
  sed -n 's/^set(CMAKE_CXX_COMPILER\(_ID\|_VERSION\|\) "\(.*\)")$/\2/p' | tr '\n' ' ')
read -r path id version <<<"$compiler"
echo "machine: $(nproc) cores, $(uname -m), ${id:-an unknown compiler} ${version:-} (${path:-?})"
echo "bank against the baseline, the same program written the plain way (std::map, >> and"
echo "<< with std::endl); bench/README.md explains each table and each term. Each table that"
echo "has targets has a met column: yes where the row's figure is at most its target."
echo
echo "Instructions, in millions (M): user-space instructions of one whole run, from"
echo "valgrind --tool=callgrind, at a tenth of the timing size. Outputs compared byte for byte."
echo "bank / baseline: the ratio of the two; target: the most that ratio may be; met: whether"
echo "it is at most the target. Names in sorted order (the last three rows) make the tree a"
echo "chain, deeper than the map's bound, so the map finds their places through its index and"
echo "they cost what random names cost. Exact from run to run on one tree; another tree or"
echo "environment moves them by some thousands (bench/README.md)."
echo
echo "| workload | commands | bank | baseline | bank / baseline | target | met |"
echo "|---|---|---|---|---|---|---|"
for row in "${rows[@]}"; do
  IFS='|' read -r name count target note <<<"$row"
  file=$work/$name.txt
  "$generate" "$name" "$count" 1 >"$file"
  : >"$work/stderr.txt"
  run "$build/bank" "$file" "$work/bank.out"
  run "$build/bench/baseline" "$file" "$work/baseline.out"
  check_quiet "$name"
  cmp -s "$work/bank.out" "$work/baseline.out" || { echo "outputs differ on $name"; exit 1; }
  bank=$(instructions "$build/bank" "$file")
  base=$(instructions "$build/bench/baseline" "$file")
  got=$(ratio "$bank" "$base")
  met=$(at_most "$got" "$target" "instructions, $name: bank / baseline")
  printf '| %s (%s) | %s | %.1f M | %.1f M | %s | %s | %s |\n' "$name" "$note" "$(commas "$count")" \
    "$(ratio "$bank" 1000000)" "$(ratio "$base" 1000000)" "$got" "$target" "$met"
done

# wall-time row: commands | target figure (at most)
sizes=("300000|0.20" "3000000|0.15")
[ "$scale" -le 10 ] || sizes+=("$((300000 * scale))|0.15")
echo
echo "Wall time, in milliseconds (ms): the random ledger, output to a file, medians of $runs"
echo "alternating runs. write floor: bench/write_floor writing the same lines one write each and"
echo "doing nothing else, the cost under any program that flushes every line. figure: bank's"
echo "time above the floor over the baseline's time above it, (bank - floor) / (baseline - floor);"
echo "target: the most it may be; met: whether it is at most the target. Wall times move by 10"
echo "to 30% from one run to the next on a shared machine."
echo
echo "| random ledger, output to a file | bank | write floor | baseline | figure | target | met |"
echo "|---|---|---|---|---|---|---|"
for size in "${sizes[@]}"; do
  IFS='|' read -r count target <<<"$size"
  file=$work/random$count.txt
  "$generate" random "$count" 1 >"$file"
  medians=$(time_three "$file" "$runs" "random$count") || exit 1
  read -r bank floor base <<<"$medians"
  rm -f "$file"
  got=$(awk -v b="$bank" -v f="$floor" -v p="$base" 'BEGIN {printf "%.3f", (b - f) / (p - f)}')
  met=$(at_most "$got" "$target" "wall time, $(commas "$count") commands: the figure")
  printf '| %s commands over %s names | %s ms | %s ms | %s ms | %s | %s | %s |\n' \
    "$(commas "$count")" "$(commas $((count / 4)))" "$(commas "$bank")" "$(commas "$floor")" \
    "$(commas "$base")" "$got" "$target" "$met"
done

# The map benchmarks' CSV (--benchmark_format=csv: name, iterations,
# real_time, cpu_time, time_unit, ..., then the user counters) as a table:
# each operation's wall time for Map and std::map side by side, and the
# heap bytes per entry; or each batch size's time a key.
map_table() {
  awk -F, -v kind="$1" -v keys="$2" '
    function commas(n,   s, out) {
      s = sprintf("%.0f", n); out = ""
      while (length(s) > 3) { out = "," substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
      return s out
    }
    function ms(time, unit) {
      if (unit == "ns") return time / 1e6
      if (unit == "us") return time / 1e3
      if (unit == "s") return time * 1e3
      return time
    }
    NR == 1 { for (i = 1; i <= NF; i++) if ($i ~ /heap_bytes_per_entry/) heap = i; next }
    {
      gsub(/"/, "", $1)
      split($1, part, /[<>\/]/)
      time = ms($3, $5)
      if (kind == "together") {
        if (part[2] == 1) alone = time
        printf "| %s | %s ns | %.3f |\n", part[2], commas(time * 1e6 / keys), time / alone
        next
      }
      op = part[1]
      if (!(op in seen)) { seen[op] = 1; order[++ops] = op }
      t[op, part[2]] = time
      if (heap && $heap != "") bytes[part[2]] = $heap
    }
    END {
      if (kind == "together") exit
      name["insert"] = "insert every key into an empty map"
      name["find"] = "find every key, in a shuffled order"
      name["remove"] = "remove every key, in a shuffled order"
      name["copy"] = "copy the map"
      name["listing"] = "list the map to a stream that discards it"
      for (i = 1; i <= ops; i++) {
        op = order[i]
        printf "| %s | %.2f ms | %.2f ms | %.3f |\n", name[op], t[op, "Map"], t[op, "StdMap"],
          t[op, "Map"] / t[op, "StdMap"]
      }
      if (("Map" in bytes) && ("StdMap" in bytes))
        printf "| heap bytes per entry (malloc'"'"'s usable size) | %.1f | %.1f | %.3f |\n",
          bytes["Map"], bytes["StdMap"], bytes["Map"] / bytes["StdMap"]
    }'
}
# Runs the map benchmarks that FILTER picks, as CSV; Google Benchmark's
# context and its warning go to a log, shown only when the run fails.
map_bench() {
  "$build/bench/map_bench" --benchmark_min_time=0.5 --benchmark_format=csv \
    --benchmark_filter="$1" 2>"$work/map_bench.log" || { cat "$work/map_bench.log" >&2; return 1; }
}

echo
if [ -x "$build/bench/map_bench" ]; then
  echo "The map alone against std::map<std::string, Account*> (Google Benchmark, bench/map_bench),"
  echo "on the same 100,000 random keys of 5 to 12 letters: the wall time of one whole pass over"
  echo "the keys, in milliseconds (ms), the mean of as many passes as fit in half a second; Map /"
  echo "std::map: the ratio of the two. heap bytes per entry (the user counter"
  echo "heap_bytes_per_entry): the usable bytes of the heap blocks that a map of the keys holds,"
  echo "over the keys; for Map it moves from run to run with where the system maps its 2 MiB slabs"
  echo "(bench/README.md). No target: the whole program's tables above hold the targets."
  echo
  echo "| operation, 100,000 keys | Map | std::map | Map / std::map |"
  echo "|---|---|---|---|"
  map_bench '^(insert|find|remove|copy|listing)<' | map_table pairs 100000
  echo
  echo "Finding keys together (findTogether: Map::findEach, whose walks go a level of each key in"
  echo "turn, so that their waits for memory overlap): a map of 2,097,152 random keys (128 MiB of"
  echo "nodes, far more than the caches), every key found once a pass, in batches of the size"
  echo "shown; time a key: the pass's wall time over 2,097,152, in nanoseconds (ns); against alone:"
  echo "over the time a key in batches of 1. The command loop finds up to 32 names together."
  echo
  echo "| keys a batch | time a key | against alone |"
  echo "|---|---|---|"
  map_bench '^findTogether/' | map_table together 2097152
else
  echo "The map benchmarks were not built (configure found no Google Benchmark); make bench installs it."
fi
bench/orders.sh "$build"
closing_line
