# shellcheck shell=bash
# The timing that bench/run_bench.sh and bench/orders.sh share, sourced by
# both. Needs $build (the build tree) and $work (a scratch folder).
# shellcheck disable=SC2154 # build and work: set by the script that sources this

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
at_most() { awk -v g="$1" -v t="$2" 'BEGIN {print g <= t ? "yes" : "no"}'; }

# Runs PROGRAM on FILE, typing the name at the prompt, output to OUT.
run() { printf '%s\n' "$2" | "$1" >"$3"; }

# The write floor on the text of IN, written to OUT.
floor() { "$build/bench/write_floor" "$1" >"$2"; }

# Milliseconds of one run of a command line.
milliseconds() {
  local start
  start=$(date +%s%N)
  "$@"
  echo $((($(date +%s%N) - start) / 1000000))
}

# time_three FILE RUNS NAME: prints "bank floor baseline", the medians in
# ms of RUNS alternating runs of each on FILE, after checking that the
# floor and the baseline wrote bank's text (NAME names FILE if not).
time_three() {
  local file=$1 count=$2 name=$3
  local bank_times=() floor_times=() base_times=() bank floor base
  run "$build/bank" "$file" "$work/bank.out"
  for _ in $(seq "$count"); do
    bank_times+=("$(milliseconds run "$build/bank" "$file" "$work/timed.out")")
    floor_times+=("$(milliseconds floor "$work/bank.out" "$work/floor.out")")
    base_times+=("$(milliseconds run "$build/bench/baseline" "$file" "$work/baseline.out")")
  done
  cmp -s "$work/floor.out" "$work/bank.out" || { echo "the floor wrote other text" >&2; return 1; }
  cmp -s "$work/baseline.out" "$work/bank.out" || { echo "outputs differ on $name" >&2; return 1; }
  rm -f "$work/timed.out" "$work/floor.out" "$work/baseline.out" "$work/bank.out"
  bank=$(printf '%s\n' "${bank_times[@]}" | median)
  floor=$(printf '%s\n' "${floor_times[@]}" | median)
  base=$(printf '%s\n' "${base_times[@]}" | median)
  echo "$bank $floor $base"
}
