# Short commands; CMake presets do the work (see CMakePresets.json).
# `make run` needs a C++17 compiler and CMake 3.20; `make test` installs the
# rest (tools/deps.sh).
FILE ?= examples/worked_example.txt
FUZZ_SECONDS ?= 180
JOBS ?= $(shell nproc)
SOURCES = $(shell find account map textio app fuzz tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null)
CPPCHECK = cppcheck --enable=warning,style,performance,portability --error-exitcode=1 \
  --inline-suppr --std=c++17 -I . --library=googletest --suppress=missingIncludeSystem \
  --quiet -j $(JOBS)

# Ninja where it is installed, CMake's default generator otherwise; a build
# folder keeps the generator that it was first configured with.
generator = $(if $(wildcard build/$(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))
# What `make test` builds may not be left out for want of a tool (the
# sanitizer build has no valgrind pass: the two do not mix).
EVERY_PART = -DBANK_TESTS=ON -DBANK_BENCHMARKS=ON -DBANK_MEMCHECK=ON

.PHONY: build sanitize run deps test lint format format-check tidy cppcheck fuzz bench clean

# The optimised program at build/release/bank, with whatever tests and
# benchmarks the installed tools allow.
build:
	cmake --preset release $(call generator,release) $(CONFIGURE)
	cmake --build --preset release

# Runs the program on FILE, typing its name at the prompt; standard input
# then ends, so the final wait for a character returns at once. Builds the
# program alone: a C++17 compiler and CMake are all it needs.
run:
	cmake --preset release $(call generator,release)
	cmake --build --preset release --target bank
	printf '%s\n' "$(FILE)" | build/release/bank

# Everything again under the address and undefined-behaviour sanitizers,
# with the fuzzers (clang).
sanitize:
	cmake --preset sanitize $(call generator,sanitize) $(CONFIGURE)
	cmake --build --preset sanitize

# Installs, from Debian's packages, whatever `make test` needs and lacks.
deps:
	tools/deps.sh

# Every test: the release suite (with valgrind), the sanitizer suite (with
# short fuzzing runs), then the static checks. Installs what it needs first.
test: deps
	$(MAKE) --no-print-directory build CONFIGURE="$(EVERY_PART)"
	$(MAKE) --no-print-directory sanitize CONFIGURE="-DBANK_TESTS=ON -DBANK_BENCHMARKS=ON"
	ctest --preset release
	ctest --preset sanitize
	$(MAKE) --no-print-directory lint

lint: format-check tidy cppcheck

format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run -Werror $(SOURCES)

# clang-tidy reads the release build's commands, whose link-time
# optimisation flags are gcc's.
tidy: build
	run-clang-tidy -p build/release -quiet -j $(JOBS) -extra-arg=-Wno-ignored-optimization-argument \
	  '/(account|map|textio|app|fuzz|tests|bench)/' \
	  > build/clang-tidy.log 2>&1 || { grep -E 'error|warning' build/clang-tidy.log; exit 1; }
	@echo "clang-tidy: clean"

cppcheck:
	$(CPPCHECK) account map textio app fuzz tests bench
	@echo "cppcheck: clean"

# Each fuzzer for FUZZ_SECONDS, new inputs kept under build/sanitize.
fuzz: sanitize
	BANK_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir build/sanitize -R '^fuzz\.' -V \
	  | grep -E 'Done|stat::number|ERROR|SUMMARY|Test'

# bank against the std::map and iostream baseline, and the map micro
# benchmarks; see the README's Performance section.
bench:
	$(MAKE) --no-print-directory build CONFIGURE=-DBANK_BENCHMARKS=ON
	bench/run_bench.sh build/release

clean:
	rm -rf build
