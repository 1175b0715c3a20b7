# The two commands of the README. Both install what is missing, then build.
# `make test` builds into a folder of its own whose dev service has its own port, so the suites
# never collide with an app that `make run` keeps open.
BUILD ?= build
TEST_BUILD ?= build-test
TEST_PORT ?= 43127
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test setup build test-build package screenshots

setup:
	tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD)

test-build: setup
	cmake -S . -B $(TEST_BUILD) $(CMAKE_FLAGS) -DVORLANE_DEV_PORT=$(TEST_PORT)
	cmake --build $(TEST_BUILD)

run: build
	tools/run.sh $(BUILD)

test: test-build
	tools/test.sh $(TEST_BUILD)

# The Debian package of the release host, for the service origin $(BUILD) is configured with;
# SERVICE_ORIGIN=https://... sets it (best in a folder of its own: BUILD=build-release).
package: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(if $(SERVICE_ORIGIN),-DVORLANE_SERVICE_ORIGIN=$(SERVICE_ORIGIN))
	cmake --build $(BUILD) --target vorlane-desktop vorlane_package_files
	cd $(BUILD) && cpack -G DEB
	@echo "package: $$(cat $(BUILD)/package-file)"

# The README's screenshots, from the real window under Xvfb against this build's dev service.
screenshots: build
	VORLANE_DEV_PORT=$$(cat $(BUILD)/dev-port) tools/with-keyring.sh node tools/screenshots.mjs $(BUILD) docs/screenshots
