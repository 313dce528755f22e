# The two commands of the README: `make run` and `make test`. Both first install the
# Debian packages that are missing, then configure and build in build/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build clean storm

run: build
	$(BUILD)/pintavo

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# Ten million random steps on the real program, run by hand; a replay takes
# PINTAVO_STORM_SEED and PINTAVO_STORM_STEPS from the failure's message.
storm: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen PINTAVO_STORM_STEPS=$${PINTAVO_STORM_STEPS:-10000000} \
		tests/storm_tests

deps:
	@scripts/install-deps

clean:
	rm -rf $(BUILD)
