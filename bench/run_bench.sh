#!/usr/bin/env bash
# Times bank against the baseline program on the same large command files
# and prints the figures: median wall time of alternating runs, output to a
# file; user-space instructions from callgrind; the map micro benchmarks.
# usage: run_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1 runs=${2:-7}
work=$build/bench/data
mkdir -p "$work"
generate=$build/bench/generate_commands
"$generate" random 300000 75000 1 >"$work/random300k.txt"
"$generate" random 30000 7500 2 >"$work/random30k.txt"
"$generate" sorted 20000 >"$work/sorted20k.txt"

# Milliseconds of one run of PROGRAM on FILE, its output kept in OUT.
run_ms() {
  local program=$1 file=$2 out=$3 start end
  start=$(date +%s%N)
  printf '%s\n' "$file" | "$program" >"$out"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Alternating runs of bank and the baseline; prints both medians and their ratio.
compare() {
  local file=$1 label=$2 bank_times=() base_times=()
  for _ in $(seq "$runs"); do
    bank_times+=("$(run_ms "$build/bank" "$file" "$work/bank.out")")
    base_times+=("$(run_ms "$build/bench/baseline" "$file" "$work/baseline.out")")
  done
  cmp -s "$work/bank.out" "$work/baseline.out" || { echo "outputs differ on $file"; exit 1; }
  local bank base
  bank=$(printf '%s\n' "${bank_times[@]}" | median)
  base=$(printf '%s\n' "${base_times[@]}" | median)
  printf '%-52s bank %6s ms   baseline %6s ms   ratio %s\n' "$label" "$bank" "$base" \
    "$(awk -v a="$bank" -v b="$base" 'BEGIN {printf "%.2f", a / b}')"
  base_ms=$base
}

instructions() {
  printf '%s\n' "$2" | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" \
    2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

echo "machine: $(nproc) cores, $(uname -m), $(g++ --version | head -1)"
compare "$work/random300k.txt" "300,000 random commands, median of $runs:"
floor_times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$build/bench/write_floor" "$work/baseline.out" >"$work/floor.out"
  floor_times+=($((($(date +%s%N) - start) / 1000000)))
done
cmp -s "$work/floor.out" "$work/baseline.out" || { echo "the floor wrote other text"; exit 1; }
floor_ms=$(printf '%s\n' "${floor_times[@]}" | median)
printf '%-52s      %6s ms                        ratio %s\n' \
  "  the same lines, one write each, no work:" "$floor_ms" \
  "$(awk -v a="$floor_ms" -v b="$base_ms" 'BEGIN {printf "%.2f", a / b}')"
compare "$work/sorted20k.txt" "20,000 sorted adds, 20,000 deposits, median of $runs:"
bank_ir=$(instructions "$build/bank" "$work/random30k.txt")
base_ir=$(instructions "$build/bench/baseline" "$work/random30k.txt")
printf '%-52s bank %9s   baseline %9s   ratio %s\n' "30,000 commands, user-space instructions:" \
  "$bank_ir" "$base_ir" "$(awk -v a="$bank_ir" -v b="$base_ir" 'BEGIN {printf "%.2f", a / b}')"
"$build/bench/map_bench" --benchmark_min_time=0.5
