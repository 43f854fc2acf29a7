#!/usr/bin/env bash
# The orders table (make bench): a ledger exported from another system
# (generate_commands export-ORDER: the accounts added in ORDER, a deposit
# to each in the same order, a withdrawal from each in a random order, a
# tenth removed and added again), at 100,000 and 1,000,000 accounts, in
# five orders. Wall time, output to a file, of bank and the baseline,
# medians of alternating runs, their outputs compared byte for byte; the
# bytes an entry of bank's map index on the same ledger (bench/index_bytes),
# at the end and the most seen over maps of 10,000 entries or more.
#
# usage: bench/orders.sh BUILD_DIR [RUNS]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/orders.sh BUILD_DIR [RUNS]" >&2
  exit 2
fi
build=$1 runs=${2:-3}
case $runs in
  '' | *[!0-9]* | 0)
    echo "orders: RUNS must be a whole number of at least 1, not '$runs'" >&2
    exit 2
    ;;
esac
missing=()
for program in bank bench/baseline bench/generate_commands bench/index_bytes; do
  [ -x "$build/$program" ] || missing+=("$build/$program")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "orders: missing ${missing[*]}; make bench builds them" >&2
  exit 1
fi
work=$build/bench/data
mkdir -p "$work"

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
run() { printf '%s\n' "$2" | "$1" >"$3"; }
milliseconds() {
  local start
  start=$(date +%s%N)
  "$@"
  echo $((($(date +%s%N) - start) / 1000000))
}

echo
echo "Orders of the names: export ledgers, wall time with output to a file (ms), index bytes an entry"
echo
echo "| order of the names, accounts | bank | baseline | bank / baseline | bank / bank on random | index bytes an entry (end, most) |"
echo "|---|---|---|---|---|---|"
for accounts in 100000 1000000; do
  random_ms=
  for order in random ascending descending zigzag blocks; do
    file=$work/export-$order.txt
    "$build/bench/generate_commands" "export-$order" "$accounts" 1 >"$file"
    run "$build/bank" "$file" "$work/bank.out"
    run "$build/bench/baseline" "$file" "$work/baseline.out"
    cmp -s "$work/bank.out" "$work/baseline.out" || { echo "outputs differ on export-$order"; exit 1; }
    bank_times=() base_times=()
    for _ in $(seq "$runs"); do
      bank_times+=("$(milliseconds run "$build/bank" "$file" "$work/timed.out")")
      base_times+=("$(milliseconds run "$build/bench/baseline" "$file" "$work/timed.out")")
    done
    read -r end _ most engaged <<<"$("$build/bench/index_bytes" "$file")"
    rm -f "$file" "$work/timed.out" "$work/bank.out" "$work/baseline.out"
    bank=$(printf '%s\n' "${bank_times[@]}" | median)
    base=$(printf '%s\n' "${base_times[@]}" | median)
    [ "$order" = random ] && random_ms=$bank
    bytes="$end, $most"
    [ "$engaged" = engaged ] || bytes="not engaged"
    awk -v o="$order" -v n="$accounts" -v b="$bank" -v p="$base" -v r="$random_ms" -v x="$bytes" \
      -v k="$runs" 'BEGIN {printf "| %s, %d (median of %d) | %d ms | %d ms | %.3f | %.2f | %s |\n",
        o, n, k, b, p, b / p, b / r, x}'
  done
done
