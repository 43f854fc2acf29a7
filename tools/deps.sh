#!/usr/bin/env bash
# Makes sure that every tool a make target uses is here, and installs what
# is missing from Debian's packages (tools/apt_install.sh: one `apt-get
# update`, without recommended packages, through sudo when not run as root),
# in one line, the package manager's output kept in build/logs/deps.log.
# Where it cannot install, it says in one line what is missing or what went
# wrong and what to type as root instead, and fails.
#
# usage: tools/deps.sh [test|bench]
#   test   what `make test` needs (the default)
#   bench  what `make bench` needs
set -euo pipefail
cd "${0%/*}/.."
log=build/logs/deps.log
set_name=${1:-test}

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

# A C++ compiler, whichever: the one that CXX names, where it is set, or one
# of those that CMake looks for. Only where there is none is g++ installed,
# so that no installed compiler's place is taken.
cxx_compiler() {
  if [ -n "${CXX:-}" ]; then
    have "${CXX%% *}"
  else
    have c++ || have g++ || have clang++
  fi
}

# What is needed: "check | Debian package | what it is".
common=(
  "have cmake|cmake|CMake 3.21 or newer"
  "have make|make|GNU make"
  "cxx_compiler|g++|a C++ compiler"
)
case $set_name in
  test)
    checks=("${common[@]}"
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
      "have groff|groff-base|groff (checks the manual page)"
    )
    ;;
  bench)
    checks=("${common[@]}"
      "header benchmark/benchmark.h|libbenchmark-dev|Google Benchmark"
      "have valgrind|valgrind|valgrind"
      "have gnuplot|gnuplot-nox|gnuplot (draws the orders' picture)"
    )
    ;;
  *)
    echo "usage: tools/deps.sh [test|bench]" >&2
    exit 2
    ;;
esac

packages=() names=()
for entry in "${checks[@]}"; do
  IFS='|' read -r check package name <<<"$entry"
  $check || { packages+=("$package"); names+=("$name"); }
done

if [ "${#packages[@]}" -eq 0 ]; then
  echo "deps: every tool is here"
  exit 0
fi

# CXX names the user's compiler: it is theirs to install.
if ! cxx_compiler && [ -n "${CXX:-}" ]; then
  echo "deps: CXX is '$CXX', which is not installed; install it, or unset CXX" >&2
  exit 1
fi

if ! have apt-get; then
  list=${names[0]}
  for name in "${names[@]:1}"; do list+=", $name"; done
  echo "deps: missing, and this system has no apt-get to install them: $list" >&2
  exit 1
fi
as_root="apt-get update && apt-get install --no-install-recommends ${packages[*]}"
if [ "$(id -u)" -ne 0 ] && ! have sudo; then
  echo "deps: missing ${packages[*]}, and sudo is not installed to install them; as root, type: $as_root" >&2
  exit 1
fi

# Whether sudo will work, found out before anything is installed: at once
# where it needs no password or refuses outright, else by its password
# prompt (sudo -v), but only on a terminal; sudo may refuse then too, at
# once, without asking.
if [ "$(id -u)" -ne 0 ]; then
  said=$(mktemp)
  trap 'rm -f "$said"' EXIT
  if ! sudo -n true 2>"$said"; then
    why=$(grep -v '^$' "$said" | tail -n 1 | sed 's/^sudo: //') || why=''
    if ! grep -q 'password is required' "$said"; then
      ok=no
    # sudo asks on the controlling terminal, which a session may lack even
    # where standard input is a terminal.
    elif [ -t 0 ] && (: </dev/tty) 2>/dev/null; then
      # The prompt is sudo's own, shown only where it does ask.
      sudo -v -p "deps: installing ${packages[*]} needs root: sudo asks for your password: " \
        2>"$said" && ok=yes || ok=no
      why=$(grep -v '^$' "$said" | tail -n 1 | sed 's/^sudo: //') || why=''
    else
      ok=no why='it needs a password, and there is no terminal to ask on'
    fi
    if [ "$ok" = no ]; then
      echo "deps: sudo refuses (${why:-it gave no reason}), so ${packages[*]} cannot be installed; as root, type: $as_root" >&2
      exit 1
    fi
  fi
fi

echo "deps: installing ${packages[*]} (output in $log)"
tools/apt_install.sh "$log" "${packages[@]}"
echo "deps: installed"
