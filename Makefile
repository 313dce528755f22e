# The commands of the README: `make run`, `make test`, `make bench` and `make deb`. Each first
# installs the Debian packages that are missing, then builds: in build/, or for the Debian
# package in a copy of the tree.

# The tests and the builds they run, Debian's package build among them, choose their own
# jobs: none of them is to look for a jobserver of this make's that it cannot reach.
unexport MAKEFLAGS

BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# Leaks are left to the leak check, a whole session whose report names what leaked: the
# sanitizers' leak scan at the end of every test program meets the system libraries'.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
# The tests whose code paints from several threads run a third time under ThreadSanitizer,
# in a tree of their own that builds only them.
TSAN_BUILD ?= build-tsan
TSAN_ENV = TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1"
TSAN_TARGETS = render_tests canvas_view_tests storm_tests export_tests
# The sanitizer tree builds and runs every test but the desktop ones, and of those the leak
# check.
SANITIZE_TARGETS = all
# A fourth tree builds the program's code, not its tests, with Clang, whose thread-safety
# analysis checks that what a mutex guards is reached with it held (see src/base/mutex.h).
CLANG_BUILD ?= build-clang
CLANG_TARGETS = pintavo_app

# The project's own builds treat warnings as errors; `$(call configure_in,DIR)` configures
# one in DIR. The benchmark is built by make bench only. They compile each target's sources
# together, which takes a third off a fresh build, as Qt's and GoogleTest's headers are then
# parsed and their templates compiled once a target rather than once a source; UNITY=OFF
# compiles source by source, for quicker rebuilds of one file.
UNITY ?= ON
configure_in = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINTAVO_WERROR=ON \
	-DCMAKE_UNITY_BUILD=$(UNITY)
CONFIGURE = $(call configure_in,$(BUILD))

# Extra flags for the benchmark program, such as --sizes=1000,10000 or --benchmark_filter=.
BENCH_ARGS ?=

.PHONY: run test bench bench-x deb deps configure build sanitize-configure sanitize-build \
	tsan-configure tsan-build clang-configure clang-build clean storm fuzz

# Only the program, so that a first window does not wait for the tests to compile.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target pintavo
	$(BUILD)/pintavo

# Every test in the main build; the engine, view, storm and saving tests again under
# ThreadSanitizer in a second build tree; the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer in a third, with the leak check of one session; and the
# program's code compiled by Clang in a fourth, for its thread-safety analysis. Once the main
# tree is built they run side by side: the other trees compile one after the other, at a
# lower priority than the tests running meanwhile, in the time those leave the processors
# waiting on their display servers and packaging tools, and each tree's tests start once it
# is built. Each stage's output comes whole once it ends, and a stage that fails stops only
# those that wait on it.
test: build tsan-configure sanitize-configure clang-configure
	@$(MAKE) --no-print-directory -k -j4 --output-sync=target main-tests tsan-tests asan-tests \
		clang-compile

# make test's stages. Compiles that give way to tests run through $(LOW).
LOW = nice -n 10
TSAN_COMPILE = cmake --build $(TSAN_BUILD) -j$(JOBS) --target $(TSAN_TARGETS)
SANITIZE_COMPILE = cmake --build $(SANITIZE_BUILD) -j$(JOBS) --target $(SANITIZE_TARGETS)
CLANG_COMPILE = cmake --build $(CLANG_BUILD) -j$(JOBS) --target $(CLANG_TARGETS)
.PHONY: main-tests tsan-compile tsan-tests sanitize-compile asan-tests clang-compile
main-tests:
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
tsan-compile:
	$(LOW) $(TSAN_COMPILE)
tsan-tests: tsan-compile
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j$(JOBS) -L threads
sanitize-compile: tsan-compile
	$(LOW) $(SANITIZE_COMPILE)
asan-tests: sanitize-compile
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j$(JOBS)
clang-compile: sanitize-compile
	$(LOW) $(CLANG_COMPILE)

configure: deps
	$(CONFIGURE) -DPINTAVO_BENCH=OFF

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The benchmark runs alone, on a build of its own targets only, and leaves its results in
# $(BUILD)/bench.json, those of the dense drawings' gestures at a device pixel ratio of 2 in
# $(BUILD)/bench_x2.json, and the plot of the first in $(BUILD)/bench.png. The
# implementations it compares must first agree on what they hold and pick.
bench:
	@scripts/install-deps bench
	$(CONFIGURE) -DPINTAVO_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS) --target pintavo_bench bench_tests
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/bench_tests
	$(BUILD)/bench/pintavo_bench --benchmark_out=$(BUILD)/bench.json \
		--benchmark_out_format=json $(BENCH_ARGS)
	scripts/plot-bench $(BUILD)/bench.json $(BUILD)/bench.png

# The latency on a real X server of its own: from a pointer event sent through XTest to the
# window's pixels changing, for the drawing window on the criss-cross and the colouring-in
# piles and for freehand motions, beside a bare widget; then how long the program itself
# stays busy after a right press on a freehand line drawn there through XTest, criss-crossed
# (10,000 and 30,000 motions) or colouring in (10,000 to 50,000; BUSY_ARGS: other counts).
# Each on a screen of 1920x1080 and again on one of 3840x2160 that the program shows at a
# device pixel ratio of 2, as a HiDPI screen scaled by 2.
BUSY_ARGS ?=
bench-x:
	@scripts/install-deps bench bench-x
	$(CONFIGURE) -DPINTAVO_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS) --target pintavo_bench_x pintavo pintavo_busy_x
	$(BUILD)/bench/pintavo_bench_x $(BENCH_ARGS)
	$(BUILD)/bench/pintavo_bench_x --ratio=2 $(BENCH_ARGS)
	$(BUILD)/bench/pintavo_busy_x $(BUILD)/pintavo $(BUSY_ARGS)
	$(BUILD)/bench/pintavo_busy_x --ratio=2 $(BUILD)/pintavo $(BUSY_ARGS)

# The Debian package in dist/; lintian then shows its tags and fails on an error or warning.
deb:
	@scripts/install-deps deb
	scripts/build-deb dist

# Ten million random steps on the real program, run by hand; a replay takes
# PINTAVO_STORM_SEED and PINTAVO_STORM_STEPS from the failure's message.
storm: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen PINTAVO_STORM_STEPS=$${PINTAVO_STORM_STEPS:-10000000} \
		tests/storm_tests

tsan-configure: deps
	$(call configure_in,$(TSAN_BUILD)) -DPINTAVO_TSAN=ON

tsan-build: tsan-configure
	$(TSAN_COMPILE)

sanitize-configure: deps
	$(call configure_in,$(SANITIZE_BUILD)) -DPINTAVO_SANITIZE=ON

sanitize-build: sanitize-configure
	$(SANITIZE_COMPILE)

# The Clang tree needs neither the tests nor GoogleTest.
clang-configure: deps
	@scripts/install-deps clang
	CXX=clang++ $(call configure_in,$(CLANG_BUILD)) -DBUILD_TESTING=OFF -DPINTAVO_BENCH=OFF

clang-build: clang-configure
	$(CLANG_COMPILE)

# libFuzzer over the storm's step decoder, for FUZZ_SECONDS (ten minutes unless told). What
# it finds interesting goes to tests/fuzz/corpus, which make test replays; crashes go to
# build-fuzz/crashes.
FUZZ_SECONDS ?= 600
fuzz:
	@scripts/install-deps fuzz
	CXX=clang++ $(call configure_in,build-fuzz) -DPINTAVO_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target steps_fuzzer
	mkdir -p build-fuzz/crashes
	ASAN_OPTIONS=detect_leaks=0 build-fuzz/tests/steps_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=2048 \
		-artifact_prefix=build-fuzz/crashes/ tests/fuzz/corpus

deps:
	@scripts/install-deps

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(CLANG_BUILD) build-fuzz
