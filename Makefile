# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR ?= build
GENERATOR ?= Ninja
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run clean test-sanitize bench

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 ctest --output-on-failure -j $(JOBS)

# The trial run needs only the program, the stand-in server and the database; `make test` builds the rest.
RUN_TARGETS = karvelos region-server karvelos_database

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS)
	@scripts/run-demo $(BUILD_DIR)

# The same suite built with the address and undefined-behaviour sanitizers.
test-sanitize: deps
	@cmake -S . -B $(BUILD_DIR)-asan -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKARVELOS_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	cd $(BUILD_DIR)-asan && ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 ctest --output-on-failure -j $(JOBS)

# The benchmarks, in a release build of their own with the flags a packaged program gets (-O2, NDEBUG, no
# sanitizers; -g only for perf), each run in turn; the last line collects every benchmark's ratios.
BENCH_DIR ?= build-release
BENCH_TARGETS = $(patsubst bench/%.cpp,bench_%,$(wildcard bench/*.cpp))

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKARVELOS_SANITIZE=OFF \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target $(BENCH_TARGETS)
	@scripts/run-benchmarks $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(BENCH_DIR)
