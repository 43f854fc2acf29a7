# Short commands; CMake presets do the work (see CMakePresets.json).
FILE ?= examples/worked_example.txt

.PHONY: build run test clean

# The optimised program at build/release/bank, with its tests.
build:
	cmake --preset release
	cmake --build --preset release

# Runs the program on FILE, typing its name at the prompt; standard input
# then ends, so the final wait for a character returns at once.
run: build
	printf '%s\n' "$(FILE)" | build/release/bank

test: build
	ctest --preset release

clean:
	rm -rf build
