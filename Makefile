# Thin front door: each target installs what is missing, then drives CMake presets.
.PHONY: all deps build run test clang-test tsan bench e2e fuzz clean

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

# The played route once under Xvfb, with input through the X server; its screens are kept in
# docs/screenshots/ for the README. Fails when Xvfb cannot start.
e2e: deps
	@cmake --preset test >/dev/null
	@cmake --build --preset test -j $(JOBS) --target e2e_tests
	@mkdir -p docs/screenshots
	@TESSAVALE_SCREENSHOTS=$(CURDIR)/docs/screenshots TESSAVALE_NEED_X=1 \
		build/test/bin/e2e_tests --gtest_filter='Displays/GameRoute.*/XServer'

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_JOBS=$(FUZZ_JOBS) tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
