#!/usr/bin/env bash
# Makes sure that every tool `make test` uses is here, and installs what is
# missing from Debian's packages (without recommended packages, one
# `apt-get update` first, through sudo when not run as root). Where it
# cannot install, it names what is missing and the command that installs
# it, and fails.
#
# usage: tools/deps.sh
set -euo pipefail

# A fuzzer built with the sanitizers: needs clang and its runtimes (fails
# at once without clang).
clang_runtimes() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local out
  out=$(mktemp)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$out" >/dev/null 2>&1
  local status=$?
  rm -f "$out"
  return "$status"
}

have() { command -v "$1" >/dev/null 2>&1; }
header() { [ -e "/usr/include/$1" ] || [ -e "/usr/local/include/$1" ]; }

# What is needed, as "check | Debian package" pairs.
checks=(
  "have cmake|cmake"
  "have make|make"
  "have g++|g++"
  "have ninja|ninja-build"
  "have clang++|clang"
  "clang_runtimes|libclang-rt-dev"
  "header gtest/gtest.h|libgtest-dev"
  "header benchmark/benchmark.h|libbenchmark-dev"
  "have valgrind|valgrind"
  "have clang-format|clang-format"
  "have run-clang-tidy|clang-tidy"
  "have cppcheck|cppcheck"
  "have python3|python3"
)

missing=()
for entry in "${checks[@]}"; do
  check=${entry%|*} package=${entry#*|}
  $check || missing+=("$package")
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "deps: every tool is here"
  exit 0
fi

install="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif have sudo; then
  sudo=(sudo)
else
  sudo=(none)
fi
if ! have apt-get || [ "${sudo[*]}" = none ]; then
  echo "deps: missing ${missing[*]}; install them with: sudo apt-get update && sudo $install" >&2
  exit 1
fi

echo "deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive $install -qq
