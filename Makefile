# The two commands of the README. Each one installs what is missing, builds in build/ and runs.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test clean

all: build

setup:
	bash scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run $(BUILD)

test: build
	bash tests/run-suite $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD)
