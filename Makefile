# Front door of the project: `make run` and `make test` set everything up first.
# `make build` and `make test` work in the test build ($(BUILD)): the tests,
# and a program that allows WebDriver automation for the end-to-end tests.
# `make run` runs the program as it ships, from its own release build
# (scripts/shipped-tree.sh), whatever BUILD_TYPE says.
# The test build's tests include the C++ suites under AddressSanitizer and
# UndefinedBehaviorSanitizer ($(BUILD)-asan, with the fuzzers) and the
# concurrent parts' suites under ThreadSanitizer ($(BUILD)-tsan): those trees
# are built and run by tests of their own, after the end-to-end journeys.
BUILD ?= build
RUN_BUILD ?= $(BUILD)-run
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# How long each fuzzer runs: `make fuzz FUZZ_SECONDS=600` for a longer hunt.
# `make test` gives them a share of the machine instead: 30 s each on eight
# cores, less on fewer (never under 10 s), unless FUZZ_SECONDS is given.
ifeq ($(origin FUZZ_SECONDS),undefined)
FUZZ_SECONDS = 30
TEST_FUZZ_SECONDS := $(shell s=$$(( $(JOBS) * 30 / 8 )); echo $$(( s < 10 ? 10 : s > 30 ? 30 : s )))
else
TEST_FUZZ_SECONDS = $(FUZZ_SECONDS)
endif
export FUZZ_SECONDS

.PHONY: setup build run test test-cost fuzz bench clean format

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMO_TEST_BUILD=ON \
		-DVELMO_TEST_JOBS=$(JOBS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: setup
	@scripts/shipped-tree.sh . $(RUN_BUILD) $(JOBS)
	@scripts/run.sh $(RUN_BUILD)

test: build
	@FUZZ_SECONDS=$(TEST_FUZZ_SECONDS) scripts/test.sh $(BUILD) $(JOBS)

# Where the tests' time goes: wall and CPU seconds per test and per label.
test-cost: build
	@FUZZ_SECONDS=$(TEST_FUZZ_SECONDS) scripts/test-cost.sh $(BUILD) $(JOBS)

# The fuzzers alone (with the address tree they need).
fuzz: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L fuzz

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@scripts/bench.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(BUILD)-shipped $(BUILD)-asan $(BUILD)-tsan web/dist
