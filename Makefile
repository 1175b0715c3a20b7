# The two commands of the README. Both install what is missing, then build.
# `make test` builds into a folder of its own whose dev service has its own port, so the suites
# never collide with an app that `make run` keeps open.
BUILD ?= build
TEST_BUILD ?= build-test
TEST_PORT ?= 43127
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
WINDOWS_BUILD ?= build-windows

.PHONY: run test setup setup-windows build test-build package screenshots windows windows-installer

setup:
	tools/setup.sh

setup-windows:
	tools/setup.sh --windows

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# Also the Windows host, cross-built into $(TEST_BUILD)/windows, whose tests run under wine.
test-build: setup-windows
	cmake -S . -B $(TEST_BUILD) $(CMAKE_FLAGS) -DVORLANE_DEV_PORT=$(TEST_PORT) -DVORLANE_WINDOWS=ON
	cmake --build $(TEST_BUILD)

run: build
	tools/run.sh $(BUILD)

test: test-build
	tools/test.sh $(TEST_BUILD)

# The Windows executable (64-bit, GUI, static runtime, stripped), for the service origin and the
# page of $(BUILD), which gives it the page and the asset generator.
windows: setup-windows
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(if $(SERVICE_ORIGIN),-DVORLANE_SERVICE_ORIGIN=$(SERVICE_ORIGIN))
	cmake --build $(BUILD) --target vorlane-embed vorlane_ui vorlane_dev_certs
	cmake -S . -B $(WINDOWS_BUILD) $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DVORLANE_NATIVE_BUILD=$(abspath $(BUILD)) -DVORLANE_DEV_PORT=$$(cat $(BUILD)/dev-port) \
	  $(if $(SERVICE_ORIGIN),-DVORLANE_SERVICE_ORIGIN=$(SERVICE_ORIGIN))
	cmake --build $(WINDOWS_BUILD) --target vorlane-desktop
	@echo "windows: $(abspath $(WINDOWS_BUILD))/vorlane-desktop.exe ($$(stat -c %s $(WINDOWS_BUILD)/vorlane-desktop.exe) bytes)"

# The per-user installer of that executable (NSIS), beside it.
windows-installer: windows
	cmake --build $(WINDOWS_BUILD) --target vorlane_installer
	@echo "windows-installer: $$(ls $(abspath $(WINDOWS_BUILD))/Vorlane-Setup-*-x64.exe)"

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
