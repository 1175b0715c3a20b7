# The window shell's tests under wine. Included from tests.cmake (fixture_table, open_recorder,
# vorlane_windows_test come from there).

# Every declared WebView2 method in its slot, every interface with its id.
vorlane_windows_test(wv2_slots
  SOURCES ${here}/wv2_slots_test.cpp ${here}/main.cpp
  LIBRARIES vorlane_host_core ole32)

# The test runtime: the installed runtime's library name and entry point, our own insides.
add_library(vorlane_fake_webview2 SHARED ${here}/fake_webview2.cpp ${here}/fake_webview2.rc)
target_include_directories(vorlane_fake_webview2 PRIVATE ${host})
target_link_libraries(vorlane_fake_webview2 PRIVATE shlwapi ole32 user32)
set_target_properties(vorlane_fake_webview2 PROPERTIES PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView)

# The web view against it: page, assets, bridge, navigation, new windows, and the dialogs and
# right-click menu the shell draws (these need a display: a virtual one, and the prefix's desktop
# on it, as for the executable's run below).
add_executable(vorlane_windows_web_view_test ${here}/web_view_test.cpp ${here}/fake_runtime_install.cpp
  ${fixture_table} ${here}/main.cpp)
target_link_libraries(vorlane_windows_web_view_test PRIVATE vorlane_shell advapi32 user32 gtest)
target_compile_definitions(vorlane_windows_web_view_test PRIVATE
  VORLANE_FIXTURE_DIST="${host}/tests/fixtures/dist"
  VORLANE_FAKE_RUNTIME="$<TARGET_FILE:vorlane_fake_webview2>")
add_dependencies(vorlane_windows_web_view_test vorlane_fake_webview2)
add_test(NAME windows.web_view
  COMMAND ${PROJECT_SOURCE_DIR}/tools/with-xvfb.sh ${here}/with-own-prefix.sh ${PROJECT_SOURCE_DIR}/tools/wine.sh
          ${CMAKE_BINARY_DIR}/wine-display $<TARGET_FILE:vorlane_windows_web_view_test>)
set_tests_properties(windows.web_view PROPERTIES LABELS windows TIMEOUT 300 RESOURCE_LOCK wine-display)

# The executable in a virtual display, in a prefix of its own (its desktop must be that display's):
# the main window at 100 % and 150 % on the test runtime, and the notice without a runtime.
add_executable(vorlane_windows_main_window_test ${here}/main_window_test.cpp ${here}/fake_runtime_install.cpp
  ${here}/main.cpp)
target_link_libraries(vorlane_windows_main_window_test PRIVATE vorlane_shell gdi32 advapi32 gtest)
target_compile_definitions(vorlane_windows_main_window_test PRIVATE
  VORLANE_DESKTOP_EXE="$<TARGET_FILE:vorlane-desktop>"
  VORLANE_FAKE_RUNTIME="$<TARGET_FILE:vorlane_fake_webview2>"
  VORLANE_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}"
  VORLANE_OPEN_RECORDER="${open_recorder}"
  VORLANE_OPENED_FILE="${CMAKE_BINARY_DIR}/opened.txt")
add_dependencies(vorlane_windows_main_window_test vorlane-desktop vorlane_fake_webview2)
add_test(NAME windows.main_window
  COMMAND ${CMAKE_COMMAND} -E env VORLANE_XVFB_SCREEN=3840x2160x24
          ${PROJECT_SOURCE_DIR}/tools/with-xvfb.sh ${here}/with-own-prefix.sh ${PROJECT_SOURCE_DIR}/tools/wine.sh
          ${CMAKE_BINARY_DIR}/wine-display $<TARGET_FILE:vorlane_windows_main_window_test>)
set_tests_properties(windows.main_window PROPERTIES LABELS windows TIMEOUT 600 RESOURCE_LOCK wine-display)

# The installer's silent round trip.
add_test(NAME windows.installer
  COMMAND ${host}/package/windows/installer.test.sh ${PROJECT_SOURCE_DIR}/tools/wine.sh ${CMAKE_BINARY_DIR}/wine
          ${VORLANE_INSTALLER})
set_tests_properties(windows.installer PROPERTIES FIXTURES_REQUIRED wine LABELS windows TIMEOUT 300)
