# Short commands; CMake presets do the work (see CMakePresets.json).
FILE ?= examples/worked_example.txt
FUZZ_SECONDS ?= 180
JOBS ?= $(shell nproc)
SOURCES = $(shell find account map textio app fuzz tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null)
CPPCHECK = cppcheck --enable=warning,style,performance,portability --error-exitcode=1 \
  --inline-suppr --std=c++17 -I . --library=googletest --suppress=missingIncludeSystem \
  --quiet -j $(JOBS)

.PHONY: build sanitize run test lint format format-check tidy cppcheck fuzz bench clean

# The optimised program at build/release/bank, with its tests.
build:
	cmake --preset release
	cmake --build --preset release

# Everything again under the address and undefined-behaviour sanitizers,
# with the fuzzers (clang).
sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize

# Runs the program on FILE, typing its name at the prompt; standard input
# then ends, so the final wait for a character returns at once.
run: build
	printf '%s\n' "$(FILE)" | build/release/bank

# Every test: the release suite (with valgrind), the sanitizer suite (with
# short fuzzing runs), then the static checks.
test: build sanitize
	ctest --preset release
	ctest --preset sanitize
	$(MAKE) --no-print-directory lint

lint: format-check tidy cppcheck

format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run -Werror $(SOURCES)

tidy: build
	run-clang-tidy -p build/release -quiet -j $(JOBS) '/(account|map|textio|app|fuzz|tests|bench)/' \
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
bench: build
	bench/run_bench.sh build/release

clean:
	rm -rf build
