# The host for 64-bit Windows, cross-built with mingw-w64: one GUI executable with a static
# runtime, its unit tests, and those tests run under wine (label "windows"). Included from the
# top-level CMakeLists.txt when the toolchain is cmake/mingw-w64-x86_64.cmake.
set(VORLANE_NATIVE_BUILD "" CACHE PATH "Native build folder with the page, the asset generator and the dev certificates")
if(NOT IS_DIRECTORY "${VORLANE_NATIVE_BUILD}")
  message(FATAL_ERROR "VORLANE_NATIVE_BUILD must name a native build folder (make windows sets it)")
endif()
set(host ${CMAKE_CURRENT_LIST_DIR})

find_program(VORLANE_CCACHE ccache)
if(VORLANE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VORLANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VORLANE_CCACHE})
endif()

add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
# No runtime DLLs to ship: libstdc++, libgcc and winpthreads are linked in.
add_link_options(-static)

# What the native build made.
set(VORLANE_EMBED_TOOL ${VORLANE_NATIVE_BUILD}/host/vorlane-embed)
set(VORLANE_UI_DIST ${VORLANE_NATIVE_BUILD}/ui/dist)
set(VORLANE_UI_STAMP ${VORLANE_NATIVE_BUILD}/ui/dist.stamp)
set(VORLANE_DEV_CA_PEM ${VORLANE_NATIVE_BUILD}/devservice/tls/ca.pem)
set(VORLANE_DEV_CERTS_TARGET "")

# The JSON headers alone, never the build machine's /usr/include.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include)
file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/include/nlohmann SYMBOLIC)
add_library(vorlane_json INTERFACE)
target_include_directories(vorlane_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/include)

# The brotli decoder, compiled from Debian's source package fetched into this folder.
set(brotli ${CMAKE_BINARY_DIR}/brotli-src)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/fetch-brotli-source.sh ${brotli} RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "could not fetch the brotli source package")
endif()
file(GLOB brotli_sources ${brotli}/c/common/*.c ${brotli}/c/dec/*.c)
add_library(vorlane_brotli_dec STATIC ${brotli_sources})
target_include_directories(vorlane_brotli_dec SYSTEM PUBLIC ${brotli}/c/include)
set_target_properties(vorlane_brotli_dec PROPERTIES COMPILE_OPTIONS "")  # not our code: its own warnings

include(${host}/sources.cmake)
add_library(vorlane_host_core STATIC ${VORLANE_HOST_CORE_SOURCES}
  ${host}/core/win.stack_thread.cpp
  ${host}/core/win.app_data.cpp
  ${host}/core/win.ui_thread.cpp)
target_include_directories(vorlane_host_core PUBLIC ${host})
target_link_libraries(vorlane_host_core PUBLIC vorlane_json PRIVATE vorlane_brotli_dec shell32 ole32 user32)

include(${host}/embedded.cmake)

add_library(vorlane_services STATIC ${VORLANE_SERVICES_RULES_SOURCES} ${VORLANE_SERVICES_COMMAND_SOURCES}
  ${host}/services/win.wide_text.cpp
  ${host}/services/credman.vault.cpp
  ${host}/services/win.opener.cpp
  ${host}/services/win.clipboard.cpp
  ${host}/services/cookie_store.cpp
  ${host}/services/win.cookie_file.cpp
  ${host}/services/win.trust.cpp
  ${host}/services/winhttp.forwarder.cpp)
target_include_directories(vorlane_services PUBLIC ${host}/services)
target_compile_definitions(vorlane_services PRIVATE VORLANE_HTTP_VERSION="${PROJECT_VERSION}")
target_link_libraries(vorlane_services PUBLIC vorlane_host_core
  PRIVATE advapi32 winhttp crypt32 shell32 ole32 user32)

# The window shell: WebView2 through our own declarations (shell/wv2.hpp), the main window.
add_library(vorlane_shell STATIC
  ${host}/shell/wv2.runtime.cpp
  ${host}/shell/win.text.cpp
  ${host}/shell/win.shell_log.cpp
  ${host}/shell/win.no_runtime.cpp
  ${host}/shell/win.web_view.cpp
  ${host}/shell/win.web_view_recovery.cpp
  ${host}/shell/win.body_paths.cpp
  ${host}/shell/win.page_prompts.cpp
  ${host}/shell/win.script_dialog.cpp
  ${host}/shell/win.edit_menu.cpp
  ${host}/shell/win.window_theme.cpp
  ${host}/shell/win.main_window.cpp
  ${host}/shell/win.window_shell.cpp)
target_link_libraries(vorlane_shell PUBLIC vorlane_host_core vorlane_host_embedded
  PRIVATE shlwapi ole32 user32 gdi32 dwmapi advapi32 shell32 version)

# The GUI executable (no console) with its icon and version information, stripped; the installer.
include(${host}/package/windows/package.cmake)
add_executable(vorlane-desktop WIN32 ${host}/main.cpp ${VORLANE_WINDOWS_RESOURCE})
add_dependencies(vorlane-desktop vorlane_icon)
target_compile_definitions(vorlane-desktop PRIVATE
  VORLANE_SERVICE_ORIGIN="${VORLANE_SERVICE_ORIGIN}"
  VORLANE_DEV_PAGE=$<BOOL:${VORLANE_DEV_PAGE}>)
target_link_libraries(vorlane-desktop PRIVATE vorlane_shell vorlane_services vorlane_host_embedded vorlane_host_core user32)
target_link_options(vorlane-desktop PRIVATE -s)

include(${host}/tests/windows/tests.cmake)
