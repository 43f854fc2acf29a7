# Short commands over CMake's presets (CMakePresets.json); `make help` lists
# them. `make run` needs a C++17 compiler and CMake 3.21; `make test`
# installs the rest on Debian (tools/deps.sh).
FILE ?= examples/ledger.txt
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 180
# make bench SCALE=100 adds a wall-time row of 300,000 x SCALE commands.
SCALE ?= 10
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The folders that hold the sources: the static checks read every one.
FOLDERS = account map memory io app support fuzz tests bench
SOURCES = $(shell find $(FOLDERS) -name '*.cpp' -o -name '*.h' 2>/dev/null)
CPPCHECK = cppcheck --enable=warning,style,performance,portability --error-exitcode=1 \
  --inline-suppr --std=c++17 -I . --library=googletest --suppress=missingIncludeSystem \
  --quiet -j $(JOBS)
MAKEFLAGS += --no-print-directory
space := $(subst ,, )

# Configures a preset's tree: with Ninja where it is installed and CMake's
# default generator otherwise; a tree keeps the generator that it was first
# configured with. Builds in it with a job per core, whichever generator.
generator = $(if $(wildcard build/$(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))
configure = cmake --preset $(1) $(call generator,$(1))
compile = cmake --build --preset $(1) --parallel $(JOBS)
# The release program, built quietly (tools/quietly.sh), with a line first
# when it is built for the first time.
release_program = $(if $(wildcard build/release/bank),,echo "bank: building build/release/bank (once, under a minute)";) \
  tools/quietly.sh build/logs/configure-release.log $(call configure,release) && \
  tools/quietly.sh build/logs/build-release.log $(call compile,release) --target bank
# After a step that may run as root in a user's clone: build/ goes back to
# the clone's owner, and the step's status is kept.
give_build_back = status=$$?; tools/give_build_back.sh .; exit $$status

.PHONY: build run install uninstall help deps bench-deps test test-build sanitize lint format \
  format-check tidy cppcheck fuzz bench limits clean

# The optimised program at build/release/bank, with whatever tests and
# benchmarks the installed tools allow.
build:
	$(call configure,release) $(CONFIGURE)
	$(call compile,release)

# Builds the program alone, quietly (a line on the first build; a failing
# step shows its whole log), then runs it on FILE, typing the name at the
# prompt; standard input then ends, so the final wait returns at once. A
# reader that stops early (make run | head -1) ends the program by SIGPIPE
# (status 141), as it ends any program: that is no failure of make run.
run:
	@$(release_program)
	@printf '%s\n' "$(FILE)" | build/release/bank || { status=$$?; [ $$status -eq 141 ] || exit $$status; }

# Installs the program as PREFIX/bin/bank, its manual page as
# PREFIX/share/man/man1/bank.1, and the examples and the license in
# PREFIX/share/doc/bank, and records what it put in place for uninstall in
# PREFIX/share/doc/bank/installed.txt, and PREFIX as the user's last install
# in ~/.local/state/bank/installs (tools/install_record.cmake): make clean
# takes neither.
# Run as root in a user's clone (sudo make install), what it wrote under
# build/ is given back to the clone's owner (tools/give_build_back.sh).
install:
	@{ $(release_program) && tools/install.sh build/release "$(PREFIX)"; }; $(give_build_back)

# Removes what the install under PREFIX put in place, and the folders that
# it made; without PREFIX on the command line, or with an empty one, the
# last install's (tools/uninstall.sh).
uninstall:
	@tools/uninstall.sh build/release $(if $(filter command line environment,$(origin PREFIX)),"$(PREFIX)"); \
	  $(give_build_back)

help:
	@echo "make run          build the program and run it on FILE (now $(FILE))"
	@echo "make build        build build/release/bank, with the tests and benchmarks the tools allow"
	@echo "make install      install the program, its manual page and the examples in PREFIX (now $(PREFIX))"
	@echo "make uninstall    remove what your last make install put in place (or, with PREFIX, the one"
	@echo "                  there), also after make clean"
	@echo "make test         install what the tests need, then run every test and the static checks"
	@echo "                  (2 min 49 s with JOBS=4 on a 15-core machine, in a fresh clone, the tools"
	@echo "                  installed; its last line says whether everything passed)"
	@echo "make test-build   configure and build the test tree, build/test, alone"
	@echo "make deps         install, on Debian, what make test needs and lacks"
	@echo "make bench-deps   install, on Debian, what make bench needs and lacks"
	@echo "make sanitize     build every test under the address and undefined-behaviour sanitizers"
	@echo "make lint         check the formatting, then run clang-tidy and cppcheck"
	@echo "make format-check check the formatting alone"
	@echo "make format       reformat the sources with clang-format"
	@echo "make tidy         run clang-tidy"
	@echo "make cppcheck     run cppcheck"
	@echo "make fuzz         run each fuzzer for FUZZ_SECONDS seconds (now $(FUZZ_SECONDS))"
	@echo "make bench        install what it needs, then measure against the plain version (4 min 55 s"
	@echo "                  with JOBS=4, the tools installed; SCALE=100 adds a row of 30,000,000"
	@echo "                  commands, which takes several times as long again)"
	@echo "make limits       measure again every figure that the documents state (30 s, built);"
	@echo "                  WRITE=yes also times make test and make bench, then writes them all"
	@echo "make clean        remove build/"

# Installs, from Debian's packages, whatever `make test` needs and lacks;
# bench-deps, what `make bench` needs.
deps:
	@tools/deps.sh test

bench-deps:
	@tools/deps.sh bench

# Every test: the test tree (warnings as errors, with valgrind), the
# sanitizer tree (with short fuzzing runs), then the static checks, and a
# last line that says whether all of them passed (tools/test_all.sh).
# Installs what it needs first.
test: deps
	@MAKE="$(MAKE)" JOBS=$(JOBS) tools/test_all.sh

test-build:
	$(call configure,test) $(CONFIGURE)
	$(call compile,test)

sanitize:
	$(call configure,sanitize) $(CONFIGURE)
	$(call compile,sanitize)

lint: format-check tidy cppcheck

format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run -Werror $(SOURCES)

# clang-tidy reads the test tree's commands, whose link-time optimisation
# flags may be gcc's.
tidy: test-build
	run-clang-tidy -p build/test -quiet -j $(JOBS) -extra-arg=-Wno-ignored-optimization-argument \
	  '/($(subst $(space),|,$(FOLDERS)))/' \
	  > build/clang-tidy.log 2>&1 || { grep -E 'error|warning' build/clang-tidy.log; exit 1; }
	@echo "clang-tidy: clean"

cppcheck:
	$(CPPCHECK) $(FOLDERS)
	@echo "cppcheck: clean"

# Each fuzzer for FUZZ_SECONDS, new inputs kept under build/sanitize.
fuzz: sanitize
	BANK_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir build/sanitize -R '^fuzz\.' -V \
	  | grep -E 'Done|stat::number|ERROR|SUMMARY|Test'

# bank against the std::map and iostream baseline, and the map micro
# benchmarks; see bench/README.md. Installs what it needs first, and builds
# quietly, as make run does (the logs in build/logs/).
bench: bench-deps
	@echo "bench: building build/release with the benchmarks (the logs in build/logs/)"
	@tools/quietly.sh build/logs/configure-release.log $(call configure,release) -DBANK_BENCHMARKS=ON && \
	  tools/quietly.sh build/logs/build-release.log $(call compile,release)
	@SCALE=$(SCALE) bench/run_bench.sh build/release

# Every figure that the documents state, measured again on this build
# (tools/limits.sh); WRITE=yes also times make test and make bench in a
# fresh clone, and puts the new figures in tools/limits.txt and in every
# document that states them. Builds quietly, as make bench does.
limits: bench-deps
	@tools/quietly.sh build/logs/configure-release.log $(call configure,release) -DBANK_BENCHMARKS=ON && \
	  tools/quietly.sh build/logs/build-release.log $(call compile,release)
	@tools/limits.sh build/release $(if $(filter yes,$(WRITE)),--write)

clean:
	rm -rf build
