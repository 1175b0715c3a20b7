# The two commands of the README. Both install what is missing, then build.
BUILD ?= build

.PHONY: run test setup build

setup:
	tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

run: build
	tools/run.sh $(BUILD)

test: build
	tools/test.sh $(BUILD)
