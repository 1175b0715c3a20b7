# The host's platform-free sources, the one list every system builds. Each system adds its own
# files beside them: posix.*, xdg.*, gtk.*, wkg.*, secret.*, gio.* and curl on Linux; win.*,
# credman.* and winhttp.* on Windows.
set(_host ${CMAKE_CURRENT_LIST_DIR})
set(VORLANE_HOST_CORE_SOURCES
  ${_host}/core/scope.cpp
  ${_host}/core/origin.cpp
  ${_host}/core/csp.cpp
  ${_host}/core/assets.cpp
  ${_host}/core/permissions.cpp
  ${_host}/core/arguments.cpp
  ${_host}/core/dispatcher.cpp
  ${_host}/core/bridge_answer.cpp
  ${_host}/core/page_texts.cpp
  ${_host}/core/edit_menu.cpp
  ${_host}/core/script_dialog.cpp
  ${_host}/core/window_theme.cpp
  ${_host}/core/host_context.cpp
  ${_host}/core/body_paths.cpp)
# Request and text rules, the cookie file's lines and the forwarding commands.
set(VORLANE_SERVICES_RULES_SOURCES
  ${_host}/services/base64.cpp
  ${_host}/services/utf8_text.cpp
  ${_host}/services/white_space.cpp
  ${_host}/services/link_schemes.cpp
  ${_host}/services/clipboard_text.cpp
  ${_host}/services/request_headers.cpp
  ${_host}/services/session_text.cpp
  ${_host}/services/cookie_lines.cpp
  ${_host}/services/cookie_rules.cpp
  ${_host}/services/forward_rules.cpp
  ${_host}/services/forward_commands.cpp)
# Registration of the services and the session commands.
set(VORLANE_SERVICES_COMMAND_SOURCES
  ${_host}/services/services.cpp
  ${_host}/services/session_commands.cpp)
# The core's unit tests, run on every system.
set(VORLANE_HOST_CORE_TEST_SOURCES
  ${_host}/tests/scope_test.cpp
  ${_host}/tests/assets_test.cpp
  ${_host}/tests/csp_test.cpp
  ${_host}/tests/edit_menu_test.cpp
  ${_host}/tests/script_dialog_test.cpp
  ${_host}/tests/window_theme_test.cpp
  ${_host}/tests/permissions_test.cpp
  ${_host}/tests/dispatcher_test.cpp
  ${_host}/tests/host_context_test.cpp)
