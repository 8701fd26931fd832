# Front door of the project: `make run` and `make test` set everything up first.
# `make build` and `make test` work in the test build ($(BUILD)): the tests,
# and a program that allows WebDriver automation for the end-to-end tests.
# `make run` runs the program as it ships, from its own default build.
# `make test` also builds and runs the C++ suites under AddressSanitizer and
# UndefinedBehaviorSanitizer with the fuzzers ($(ASAN_BUILD)), and the
# concurrent parts' suites under ThreadSanitizer ($(TSAN_BUILD)).
BUILD ?= build
RUN_BUILD ?= $(BUILD)-run
ASAN_BUILD ?= $(BUILD)-asan
TSAN_BUILD ?= $(BUILD)-tsan
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# How long each fuzzer runs: `make fuzz FUZZ_SECONDS=600` for a longer hunt.
FUZZ_SECONDS ?= 30
export FUZZ_SECONDS

SANITIZE_CONFIG = -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMO_TEST_BUILD=ON \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DVELMO_WEB_DIST_FROM=$(abspath $(BUILD))/web-dist

.PHONY: setup build sanitize-build run test fuzz bench clean format

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMO_TEST_BUILD=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: setup
	@cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMO_TEST_BUILD=OFF >/dev/null
	@cmake --build $(RUN_BUILD) -j $(JOBS) --target brask-velmo velmo-devserver
	@scripts/run.sh $(RUN_BUILD)

# The sanitizer trees pack the test build's web client, so they come after it.
sanitize-build: build
	@cmake -S . -B $(ASAN_BUILD) $(SANITIZE_CONFIG) -DVELMO_SANITIZE=address >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cmake -S . -B $(TSAN_BUILD) $(SANITIZE_CONFIG) -DVELMO_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)

test: build sanitize-build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900
	@scripts/sanitize-test.sh $(ASAN_BUILD) $(JOBS)
	@scripts/sanitize-test.sh $(TSAN_BUILD) $(JOBS)

fuzz: sanitize-build
	@scripts/sanitize-test.sh $(ASAN_BUILD) $(JOBS) -L fuzz --timeout $$(($(FUZZ_SECONDS) + 300))

bench: build
	@scripts/bench.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) web/dist
