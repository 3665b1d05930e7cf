# Thin front door: each target installs what is missing, then drives CMake presets.
.PHONY: all deps build run test clang-test tsan bench fuzz clean

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Targets fuzzed side by side; the machine may be shared.
FUZZ_JOBS ?= 1

all: build

deps:
	@tools/deps

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	@cd build/release/bin && ./tessavale $(ARGS)

test: deps
	@cmake --preset test >/dev/null
	@cmake --build --preset test -j $(JOBS)
	@ctest --preset test -j $(JOBS)

# The same suites built with clang (no sanitizers), so both compilers keep building the tree.
clang-test: deps
	@cmake --preset clang-test >/dev/null
	@cmake --build --preset clang-test -j $(JOBS)
	@ctest --preset clang-test -j $(JOBS)

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

bench: build
	@bench/run build/release

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_JOBS=$(FUZZ_JOBS) tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
