# The Windows build as a part of the native one: configured and built after the page, the
# generator and the dev certificates, and its tests (label "windows") listed with this build's.
include(ExternalProject)
set(VORLANE_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
ExternalProject_Add(vorlane_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${VORLANE_WINDOWS_BUILD}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DVORLANE_NATIVE_BUILD=${CMAKE_BINARY_DIR}
    -DVORLANE_DEV_PORT=${VORLANE_DEV_PORT}
    -DVORLANE_SERVICE_ORIGIN=${VORLANE_SERVICE_ORIGIN}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON
  DEPENDS vorlane-embed vorlane_ui vorlane_dev_certs vorlane-devservice)
file(WRITE ${CMAKE_BINARY_DIR}/windows-tests.cmake "subdirs(\"${VORLANE_WINDOWS_BUILD}\")\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
  ${CMAKE_BINARY_DIR}/windows-tests.cmake)
