#!/usr/bin/env bash
# The orders table and picture (make bench): a ledger exported from another
# system (generate_commands export-ORDER: the accounts added in ORDER, a
# deposit to each in the same order, a withdrawal from each in a random
# order, a tenth removed and added again), in five orders, and beside them
# the two crafted ledgers (generate_commands crafted-KIND), written to keep
# the map's depth check from seeing a deep chain.
#
# 1. The table: every order at 100,000 accounts, random, ascending and
#    zigzag at 1,000,000, and the crafted ledgers at 50,000 accounts (their
#    one target: bank at most 0.6 of the baseline's time; the two others do
#    not apply to them). Wall time, output to a file, of bank, the write
#    floor and the baseline, medians of RUNS alternating runs, the outputs
#    compared byte for byte; the bytes an entry of bank's map index on the
#    same ledger (bench/index_bytes), at the end and the most seen over maps
#    of 10,000 entries or more. Each row's figures against their targets:
#    bank at most 0.3 of the baseline's time, at most 1.5 times bank's own
#    time on the random order of the same size, the index at most 12 bytes
#    an entry.
# 2. The picture, where gnuplot is installed: time against the number of
#    accounts, 10,000 to 1,000,000 in steps of about 3, for each order and
#    each of the three programs, medians of PLOT_RUNS runs (the table's
#    points reuse the table's medians), drawn to BUILD_DIR/bench/orders.png
#    (bench/orders.png in the sources is a copy of one, from the run that
#    bench/README.md names).
# 3. Where it is run alone, a closing line on the targets (bench/timing.sh);
#    under bench/run_bench.sh, that one's closing line covers them.
#
# usage: bench/orders.sh BUILD_DIR [RUNS [PLOT_RUNS]]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: bench/orders.sh BUILD_DIR [RUNS [PLOT_RUNS]]" >&2
  exit 2
fi
build=$1 runs=${2:-3} plot_runs=${3:-1}
for count in "$runs" "$plot_runs"; do
  case $count in
    '' | *[!0-9]* | 0)
      echo "orders: RUNS and PLOT_RUNS must be whole numbers of at least 1, not '$count'" >&2
      exit 2
      ;;
  esac
done
missing=()
for program in bank bench/baseline bench/write_floor bench/generate_commands bench/index_bytes; do
  [ -x "$build/$program" ] || missing+=("$build/$program")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "orders: missing ${missing[*]}; make bench builds them" >&2
  exit 1
fi
work=$build/bench/data
picture=$build/bench/orders.png  # bench/orders.png is a copy of one
mkdir -p "$work"
alone=no
[ -n "${BENCH_TARGETS:-}" ] || { alone=yes; : >"$work/targets.txt"; }

orders=(random ascending descending zigzag blocks)
# The table's rows: accounts | orders.
table=("100000|${orders[*]}" "1000000|random ascending zigzag")
crafted=(crafted-duplicates crafted-shallow)
crafted_accounts=50000
plot_sizes=(10000 30000 100000 300000 1000000)

# shellcheck source=bench/timing.sh
. "${0%/*}/timing.sh"

# measured[ORDER,ACCOUNTS]: "bank floor baseline", medians in ms.
declare -A measured
# The ledger of ORDER and ACCOUNTS is left in $work/export.txt.
measure() {
  local order=$1 accounts=$2 count=$3 file=$work/export.txt
  local medians
  local ledger=export-$order
  [[ $order == crafted-* ]] && ledger=$order
  "$build/bench/generate_commands" "$ledger" "$accounts" 1 >"$file"
  medians=$(time_three "$file" "$count" "$ledger") || exit 1
  measured[$order,$accounts]=$medians
}

echo
echo "Orders of the names: wall time with output to a file, in milliseconds (ms), medians of $runs"
echo "alternating runs of bank, the write floor and the baseline, outputs compared byte for byte."
echo "The export ledgers (generate_commands export-ORDER) are a ledger exported from another"
echo "system: the accounts added in ORDER, a deposit to each in the same order, a withdrawal from"
echo "each in a random order, a tenth removed and added again. ORDER: random; ascending;"
echo "descending; zigzag, from both ends in turn; blocks, sorted blocks of 1,000 accounts in a"
echo "shuffled order. The crafted ledgers (generate_commands crafted-KIND) are written to keep the"
echo "map's depth check from seeing a deep chain: a chain of names in ascending order, each walk"
echo "that the check would look at spent first on something shallow (duplicates: a duplicate A"
echo "of the root's name; shallow: a new name in a shallow subtree), then a deposit to each."
echo "bank / baseline: bank's time over the baseline's, target 0.3 (0.6 for the crafted ledgers)."
echo "above the floor: (bank - floor) / (baseline - floor), as in the wall-time table, no target."
echo "bank / random: bank's time over its own on the random order of the same size, target 1.5"
echo "(- for the crafted ledgers, which have no random order beside them). index bytes: bytes an"
echo "entry of the map's index at the end, and the most seen over 10,000 entries or more"
echo "(bench/index_bytes), target 12; its met looks at the most; not engaged: the map never built"
echo "its index, as its tree stayed shallower than its bound (or the bound was never checked)."
echo
echo "| order, accounts | bank | write floor | baseline | bank / baseline | target | met |" \
  "above the floor | bank / random | target | met | index bytes (end, most) | target | met |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
# row ORDER ACCOUNTS TARGET: one row of the table, the ledger timed.
row() {
  local order=$1 accounts=$2 target=$3 end most engaged bank floor base bytes bytes_met
  local ratio above own own_met label
  label="$order, $(commas "$accounts")"
  measure "$order" "$accounts" "$runs"
  read -r end _ most engaged <<<"$("$build/bench/index_bytes" "$work/export.txt")"
  rm -f "$work/export.txt"
  read -r bank floor base <<<"${measured[$order,$accounts]}"
  [ "$order" = random ] && random_ms=$bank
  if [ "$engaged" = engaged ]; then
    bytes="$end, $most" bytes_met=$(at_most "$most" 12 "orders, $label: index bytes")
  else
    bytes="not engaged" bytes_met=yes
  fi
  ratio=$(awk -v b="$bank" -v p="$base" 'BEGIN {printf "%.3f", b / p}')
  above=$(awk -v b="$bank" -v f="$floor" -v p="$base" \
    'BEGIN {if (p > f) printf "%.3f", (b - f) / (p - f); else printf "-"}')
  if [ -n "$random_ms" ]; then
    own=$(awk -v b="$bank" -v r="$random_ms" 'BEGIN {printf "%.2f", b / r}')
    own_met="1.5 | $(at_most "$own" 1.5 "orders, $label: bank / random")"
  else
    own=- own_met="- | -"
  fi
  printf '| %s | %s ms | %s ms | %s ms | %s | %s | %s | %s | %s | %s | %s | 12 | %s |\n' \
    "$label" "$(commas "$bank")" "$(commas "$floor")" "$(commas "$base")" "$ratio" "$target" \
    "$(at_most "$ratio" "$target" "orders, $label: bank / baseline")" "$above" "$own" "$own_met" \
    "$bytes" "$bytes_met"
}
for entry in "${table[@]}"; do
  IFS='|' read -r accounts list <<<"$entry"
  random_ms=
  for order in $list; do row "$order" "$accounts" 0.3; done
done
random_ms=
for order in "${crafted[@]}"; do row "$order" "$crafted_accounts" 0.6; done

echo
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "orders: no gnuplot here, so no picture of time against accounts (make bench-deps installs it)"
  [ "$alone" = no ] || closing_line
  exit 0
fi
start=$(date +%s)
for order in "${orders[@]}"; do
  data=$work/orders-$order.dat
  echo "# accounts bank write_floor baseline (ms)" >"$data"
  for accounts in "${plot_sizes[@]}"; do
    if [ -z "${measured[$order,$accounts]:-}" ]; then
      measure "$order" "$accounts" "$plot_runs"
      rm -f "$work/export.txt"
    fi
    echo "$accounts ${measured[$order,$accounts]}" >>"$data"
  done
done
points="medians of $plot_runs runs at each other point"
[ "$plot_runs" -gt 1 ] || points="one run at each other point"
commit=$(git -C "${0%/*}" rev-parse --short HEAD 2>/dev/null || echo unknown)
gnuplot <<EOF
set terminal pngcairo size 1500,900 font "sans,10"
set output "$picture"
set multiplot layout 2,3 title "Export ledgers: wall time against accounts, output to a file, log scales; $points, medians of $runs at the table's points; commit $commit"
set logscale xy
set xrange [8000:1250000]
set yrange [0.02:30]
set xtics ("10k" 10000, "30k" 30000, "100k" 100000, "300k" 300000, "1M" 1000000)
set format y "%g"
set xlabel "accounts"
set ylabel "seconds"
set grid
set key top left
$(for order in "${orders[@]}"; do
  data=$work/orders-$order.dat
  echo "set title \"$order\""
  echo "plot \"$data\" using 1:(\$2/1000) with linespoints lw 2 lc rgb '#1f5fbf' title 'bank', \\"
  echo "  \"$data\" using 1:(\$3/1000) with linespoints lw 2 dt 2 lc rgb '#707070' title 'write floor', \\"
  echo "  \"$data\" using 1:(\$4/1000) with linespoints lw 2 lc rgb '#c03020' title 'baseline'"
done)
set title "bank, every order"
plot $(for order in "${orders[@]}"; do
  printf "\"%s\" using 1:(\$2/1000) with linespoints lw 2 title \"%s\", " "$work/orders-$order.dat" "$order"
done | sed 's/, $//')
unset multiplot
EOF
echo "orders: the picture of time against accounts is $picture ($(($(date +%s) - start)) s to measure and draw)"
[ "$alone" = no ] || closing_line
