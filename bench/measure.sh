# shellcheck shell=bash
# The median, the clock and the write floor that every timing here takes,
# sourced by the benchmarks (bench/timing.sh) and by the documents' figures
# (tools/limits.sh). floor needs $build, the build tree.
# shellcheck disable=SC2154 # build: set by the script that sources this

# The middle value of the numbers on standard input; of an even count, the
# mean of the two in the middle.
median() {
  sort -n | awk '{a[NR] = $1} END {
    if (NR % 2) print a[(NR + 1) / 2]
    else print (a[NR / 2] + a[NR / 2 + 1]) / 2
  }'
}

# Milliseconds of one run of a command line.
milliseconds() {
  local start
  start=$(date +%s%N)
  "$@"
  echo $((($(date +%s%N) - start) / 1000000))
}

# The write floor on the text of IN, written to OUT.
floor() { "$build/bench/write_floor" "$1" >"$2"; }
