#!/usr/bin/env bash
# Makes sure that every tool `make test` uses is here, and installs what is
# missing from Debian's packages (without recommended packages, one
# `apt-get update` first, through sudo when not run as root), in one line,
# the package manager's output kept in build/logs/deps.log. Where it
# cannot install, it names what is missing, and fails.
#
# usage: tools/deps.sh
set -euo pipefail
cd "${0%/*}/.."
log=build/logs/deps.log

# A fuzzer built with the sanitizers: needs clang and its runtimes (fails
# at once without clang).
clang_runtimes() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local out status=0
  out=$(mktemp)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$out" >/dev/null 2>&1 || status=$?
  rm -f "$out"
  return "$status"
}

have() { command -v "$1" >/dev/null 2>&1; }
header() { [ -e "/usr/include/$1" ] || [ -e "/usr/local/include/$1" ]; }

# What is needed: "check | Debian package | what it is".
checks=(
  "have cmake|cmake|CMake 3.21 or newer"
  "have make|make|GNU make"
  "have g++|g++|g++"
  "have ninja|ninja-build|Ninja"
  "have clang++|clang|clang"
  "clang_runtimes|libclang-rt-dev|clang's sanitizer and fuzzer runtimes"
  "header gtest/gtest.h|libgtest-dev|GoogleTest"
  "header benchmark/benchmark.h|libbenchmark-dev|Google Benchmark"
  "have valgrind|valgrind|valgrind"
  "have clang-format|clang-format|clang-format"
  "have run-clang-tidy|clang-tidy|clang-tidy with run-clang-tidy"
  "have cppcheck|cppcheck|cppcheck"
  "have python3|python3|Python 3 (run-clang-tidy is a Python script)"
)

packages=() names=()
for entry in "${checks[@]}"; do
  IFS='|' read -r check package name <<<"$entry"
  $check || { packages+=("$package"); names+=("$name"); }
done

if [ "${#packages[@]}" -eq 0 ]; then
  echo "deps: every tool is here"
  exit 0
fi

if ! have apt-get; then
  {
    echo "deps: missing, and this system has no apt-get to install them:"
    printf '  %s\n' "${names[@]}"
  } >&2
  exit 1
fi
install="apt-get install -y --no-install-recommends ${packages[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif have sudo; then
  sudo=(sudo)
else
  echo "deps: missing ${packages[*]}; install them with: sudo apt-get update && sudo $install" >&2
  exit 1
fi

echo "deps: installing ${packages[*]} (output in $log)"
mkdir -p "${log%/*}"
if ! { "${sudo[@]}" apt-get update && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive $install; } \
  >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "deps: the install failed; the whole output is in $log" >&2
  exit 1
fi
echo "deps: installed"
