#!/bin/sh
# Runs a libFuzzer binary for BANK_FUZZ_SECONDS (30 by default) with the
# options the tests use; further arguments are corpus directories.
# usage: run_fuzzer.sh FUZZER ARTIFACT_DIR CORPUS...
fuzzer=$1 artifacts=$2
shift 2
exec "$fuzzer" -max_total_time="${BANK_FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@"
