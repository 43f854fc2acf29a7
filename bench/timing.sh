# shellcheck shell=bash
# The timing, the number format and the targets that bench/run_bench.sh
# and bench/orders.sh share, sourced by both. Needs $build (the build tree)
# and $work (a scratch folder).
# shellcheck disable=SC2154 # build and work: set by the script that sources this

# shellcheck source=bench/measure.sh
. "${BASH_SOURCE[0]%/*}/measure.sh"

# Every whole number that the tables show is written with thousands
# separators: commas 1046 prints 1,046.
commas() {
  awk -v n="$1" 'BEGIN {
    s = sprintf("%.0f", n); sign = ""
    if (substr(s, 1, 1) == "-") { sign = "-"; s = substr(s, 2) }
    out = ""
    while (length(s) > 3) { out = "," substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
    print sign s out
  }'
}

# The file of every target checked, one line each: "yes|what" or "no|what".
# run_bench.sh names it in BENCH_TARGETS for orders.sh, so that one closing
# line covers both; orders.sh alone keeps its own.
targets=${BENCH_TARGETS:-$work/targets.txt}

# at_most FIGURE TARGET WHAT: prints yes where FIGURE is at most TARGET,
# else no, and records the check, WHAT naming the row and the figure.
at_most() {
  local met
  met=$(awk -v g="$1" -v t="$2" 'BEGIN {print g <= t ? "yes" : "no"}')
  printf '%s|%s\n' "$met" "$3 ($1 against at most $2)" >>"$targets"
  echo "$met"
}

# The closing line: how many targets were met, each one missed, what a miss
# means, and that the exit status does not depend on them.
closing_line() {
  local checked missed
  checked=$(wc -l <"$targets")
  missed=$(grep -c '^no|' "$targets" || true)
  echo
  if [ "$missed" -eq 0 ]; then
    echo "bench: every one of the $checked targets was met."
  else
    echo "bench: $missed of the $checked targets were missed:"
    sed -n 's/^no|/  /p' "$targets"
  fi
  echo "A miss is a row whose figure was above its target in this run: the program is slower"
  echo "there than the target allows, or, for a wall time (which moves by 10 to 30% from run to"
  echo "run on a shared machine), the run was disturbed; a second run tells which. The exit status"
  echo "does not count misses: it is 0 once every table is made, and not 0 only when a tool or a"
  echo "program failed or two programs' outputs differed."
}

# Runs PROGRAM on FILE, typing the name at the prompt, output to OUT.
# Standard error goes to a file, so that bank's progress line, drawn only
# on a terminal, is never drawn during a timed run; whatever a program
# writes there fails the run (check_quiet).
run() { printf '%s\n' "$2" | "$1" >"$3" 2>>"$work/stderr.txt"; }
check_quiet() {
  if [ -s "$work/stderr.txt" ]; then
    echo "bench: a program wrote to standard error on $1:" >&2
    cat "$work/stderr.txt" >&2
    return 1
  fi
}

# time_three FILE RUNS NAME: prints "bank floor baseline", the medians in
# ms of RUNS alternating runs of each on FILE, after checking that the
# floor and the baseline wrote bank's text (NAME names FILE if not).
time_three() {
  local file=$1 count=$2 name=$3
  local bank_times=() floor_times=() base_times=() bank floor base
  : >"$work/stderr.txt"
  run "$build/bank" "$file" "$work/bank.out"
  for _ in $(seq "$count"); do
    bank_times+=("$(milliseconds run "$build/bank" "$file" "$work/timed.out")")
    floor_times+=("$(milliseconds floor "$work/bank.out" "$work/floor.out")")
    base_times+=("$(milliseconds run "$build/bench/baseline" "$file" "$work/baseline.out")")
  done
  check_quiet "$name" || return 1
  cmp -s "$work/floor.out" "$work/bank.out" || { echo "the floor wrote other text" >&2; return 1; }
  cmp -s "$work/baseline.out" "$work/bank.out" || { echo "outputs differ on $name" >&2; return 1; }
  rm -f "$work/timed.out" "$work/floor.out" "$work/baseline.out" "$work/bank.out"
  bank=$(printf '%s\n' "${bank_times[@]}" | median)
  floor=$(printf '%s\n' "${floor_times[@]}" | median)
  base=$(printf '%s\n' "${base_times[@]}" | median)
  echo "$bank $floor $base"
}
