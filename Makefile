# The two commands of the README. Each one installs what is missing, builds in build/ and runs.
# `make bench` also installs what only the benchmarks run, builds them and runs them.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The benchmarks are built only on request; CI builds them with BENCHMARKS=ON so that they keep compiling.
BENCHMARKS ?= OFF
PACKAGE_LISTS ?= scripts/debian-packages

.PHONY: all setup configure build run test bench clean

all: build

setup:
	bash scripts/setup $(PACKAGE_LISTS)

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLUM_BENCHMARKS=$(BENCHMARKS) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run $(BUILD)

test: build
	bash tests/run-suite $(BUILD) $(JOBS)

bench:
	$(MAKE) build BENCHMARKS=ON PACKAGE_LISTS="scripts/debian-packages scripts/bench-packages"
	bash scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)
