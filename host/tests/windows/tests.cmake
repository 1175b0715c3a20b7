# The Windows tests, run under wine (CMAKE_CROSSCOMPILING_EMULATOR) with one wineserver kept up
# for the whole set: named windows.*, label "windows".
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")  # not our code: its own warnings
enable_testing()

set(wine ${PROJECT_SOURCE_DIR}/tools/wine.sh)
add_test(NAME windows.wine_start COMMAND ${wine} start ${CMAKE_BINARY_DIR}/wine)
add_test(NAME windows.wine_stop COMMAND ${wine} stop ${CMAKE_BINARY_DIR}/wine)
set_tests_properties(windows.wine_start PROPERTIES FIXTURES_SETUP wine LABELS windows TIMEOUT 300)
set_tests_properties(windows.wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS windows TIMEOUT 60)

# One CTest test per test program: starting wine for each case would cost more than the cases.
function(vorlane_windows_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;DEFINITIONS;FIXTURES" ${ARGN})
  add_executable(vorlane_windows_${name}_test ${ARG_SOURCES})
  target_link_libraries(vorlane_windows_${name}_test PRIVATE ${ARG_LIBRARIES} gtest)
  target_compile_definitions(vorlane_windows_${name}_test PRIVATE ${ARG_DEFINITIONS})
  add_test(NAME windows.${name} COMMAND vorlane_windows_${name}_test)
  set_tests_properties(windows.${name} PROPERTIES FIXTURES_REQUIRED "wine;${ARG_FIXTURES}" LABELS windows
    TIMEOUT 300)
endfunction()

set(here ${CMAKE_CURRENT_LIST_DIR})
set(fixture_table ${CMAKE_BINARY_DIR}/fixture_assets.cpp)
file(GLOB_RECURSE fixture_files CONFIGURE_DEPENDS ${host}/tests/fixtures/dist/*)
vorlane_embed(assets ${host}/tests/fixtures/dist vorlane::testing::fixtureAssets ${fixture_table}
  DEPENDS ${fixture_files})

# The core's rules, the same tests as on Linux.
vorlane_windows_test(host_core
  SOURCES ${VORLANE_HOST_CORE_TEST_SOURCES} ${fixture_table} ${host}/tests/windows/main.cpp
  LIBRARIES vorlane_host_core
  DEFINITIONS VORLANE_FIXTURE_DIST="${host}/tests/fixtures/dist")

# The page's asset table decoded here, against the page build.
vorlane_windows_test(assets
  SOURCES ${here}/assets_test.cpp ${here}/main.cpp
  LIBRARIES vorlane_host_embedded vorlane_host_core
  DEFINITIONS VORLANE_UI_DIST="${VORLANE_UI_DIST}")

# Vault, app-data folder, context thread, opener and clipboard on the system's own services. Wine
# gives web and mail addresses to the program its settings name: a recorder script here.
set(open_recorder ${CMAKE_BINARY_DIR}/open-recorder.sh)
file(WRITE ${open_recorder} "#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"$(dirname \"$0\")/opened.txt\"\n")
file(CHMOD ${open_recorder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
vorlane_windows_test(services
  SOURCES ${here}/vault_test.cpp ${here}/platform_test.cpp ${here}/main.cpp
  LIBRARIES vorlane_services advapi32 user32 shell32
  DEFINITIONS VORLANE_OPEN_RECORDER="${open_recorder}" VORLANE_OPENED_FILE="${CMAKE_BINARY_DIR}/opened.txt")

# The forwarders' handle table, the same tests as on Linux.
vorlane_windows_test(handles
  SOURCES ${host}/services/tests/handle_table_test.cpp ${here}/main.cpp
  LIBRARIES vorlane_services)

# The jar that Windows keeps itself, and its matching table (also in the Linux rules tests).
vorlane_windows_test(cookies
  SOURCES ${here}/cookie_store_test.cpp ${host}/services/tests/cookie_rules_test.cpp ${here}/main.cpp
  LIBRARIES vorlane_services)

# Forwarding on WinHTTP against the dev service (the native build's) on a free port of its own.
add_executable(vorlane_windows_forwarding_test ${here}/forwarding_test.cpp ${here}/main.cpp)
target_link_libraries(vorlane_windows_forwarding_test PRIVATE vorlane_services vorlane_host_embedded gtest)
add_test(NAME windows.forwarding
  COMMAND ${here}/with-dev-service.sh ${VORLANE_NATIVE_BUILD}/devservice/vorlane-devservice
          ${VORLANE_NATIVE_BUILD}/devservice/tls
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:vorlane_windows_forwarding_test>)
set_tests_properties(windows.forwarding PROPERTIES FIXTURES_REQUIRED wine LABELS windows TIMEOUT 300)

# The window shell: declarations, web view on the test runtime, the executable's window, the installer.
include(${here}/shell_tests.cmake)
