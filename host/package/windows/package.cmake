# The Windows executable's resources (icon drawn from the page's logo, manifest, version
# information from the product identity) and the per-user NSIS installer around it.
# Included from host/windows.cmake; gives VORLANE_WINDOWS_RESOURCE and the target vorlane_installer.
enable_language(RC)
find_program(VORLANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VORLANE_IMAGE_CONVERT convert REQUIRED)
find_program(VORLANE_MAKENSIS makensis REQUIRED)
set(_here ${CMAKE_CURRENT_LIST_DIR})
set(_out ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${_out})

# The product identity, read from the one header that holds it.
file(STRINGS ${PROJECT_SOURCE_DIR}/host/core/identity.hpp _identity REGEX " = \"")
foreach(_field productName version identifier packageName authors description)
  string(REGEX MATCH "${_field} = \"([^\"]+)\"" _match "${_identity}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "host/core/identity.hpp has no ${_field}")
  endif()
  set(_${_field} ${CMAKE_MATCH_1})
endforeach()

# The icon: the logo at the sizes Windows asks for, in one .ico.
set(_logo ${PROJECT_SOURCE_DIR}/ui/assets/favicon.svg)
set(_pngs)
foreach(_size 16 24 32 48 64 256)
  add_custom_command(OUTPUT ${_out}/icon-${_size}.png
    COMMAND ${VORLANE_RSVG_CONVERT} --width ${_size} --height ${_size} --output ${_out}/icon-${_size}.png ${_logo}
    DEPENDS ${_logo} VERBATIM)
  list(APPEND _pngs ${_out}/icon-${_size}.png)
endforeach()
add_custom_command(OUTPUT ${_out}/vorlane.ico
  COMMAND ${VORLANE_IMAGE_CONVERT} ${_pngs} ${_out}/vorlane.ico
  DEPENDS ${_pngs} VERBATIM)
add_custom_target(vorlane_icon DEPENDS ${_out}/vorlane.ico)

set(VORLANE_ICO ${_out}/vorlane.ico)
set(VORLANE_MANIFEST ${_here}/vorlane.manifest)
set(VORLANE_VERSION ${_version})
string(REPLACE "." "," VORLANE_VERSION_COMMAS ${_version})
set(VORLANE_AUTHORS ${_authors})
set(VORLANE_DESCRIPTION ${_description})
set(VORLANE_IDENTIFIER ${_identifier})
set(VORLANE_PACKAGE ${_packageName})
set(VORLANE_PRODUCT ${_productName})
configure_file(${_here}/vorlane.rc.in ${_out}/vorlane.rc @ONLY)
set(VORLANE_WINDOWS_RESOURCE ${_out}/vorlane.rc)
set_source_files_properties(${_out}/vorlane.rc PROPERTIES OBJECT_DEPENDS "${_out}/vorlane.ico;${VORLANE_MANIFEST}")

# The installer, beside the executable.
set(VORLANE_INSTALLER ${CMAKE_BINARY_DIR}/${_productName}-Setup-${_version}-x64.exe)
add_custom_command(OUTPUT ${VORLANE_INSTALLER}
  COMMAND ${VORLANE_MAKENSIS} -INPUTCHARSET UTF8 -V2 -DVERSION=${_version} -DEXE=$<TARGET_FILE:vorlane-desktop>
          -DICON=${_out}/vorlane.ico -DOUTFILE=${VORLANE_INSTALLER} ${_here}/installer.nsi
  DEPENDS vorlane-desktop ${_here}/installer.nsi ${_out}/vorlane.ico
  COMMENT "Making the installer"
  VERBATIM)
add_custom_target(vorlane_installer ALL DEPENDS ${VORLANE_INSTALLER})
