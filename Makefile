# The two commands of the README: `make run` and `make test`. Both first install the
# Debian packages that are missing, then configure and build in build/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build clean

run: build
	$(BUILD)/pintavo

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

deps:
	@scripts/install-deps

clean:
	rm -rf $(BUILD)
