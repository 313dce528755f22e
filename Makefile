# The commands of the README: `make run`, `make test` and `make bench`. Each first installs
# the Debian packages that are missing, then configures and builds in build/.
BUILD ?= build
JOBS ?= $(shell nproc)
# Extra flags for the benchmark program, such as --sizes=1000,10000 or --benchmark_filter=.
BENCH_ARGS ?=

.PHONY: run test bench deps build clean storm

run: build
	$(BUILD)/pintavo

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# The benchmark runs alone, on a build of its own target only, and leaves its results in
# $(BUILD)/bench.json and their plot in $(BUILD)/bench.png.
bench:
	@scripts/install-deps bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS) --target pintavo_bench
	$(BUILD)/bench/pintavo_bench --benchmark_out=$(BUILD)/bench.json \
		--benchmark_out_format=json $(BENCH_ARGS)
	scripts/plot-bench $(BUILD)/bench.json $(BUILD)/bench.png

# Ten million random steps on the real program, run by hand; a replay takes
# PINTAVO_STORM_SEED and PINTAVO_STORM_STEPS from the failure's message.
storm: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen PINTAVO_STORM_STEPS=$${PINTAVO_STORM_STEPS:-10000000} \
		tests/storm_tests

deps:
	@scripts/install-deps

clean:
	rm -rf $(BUILD)
