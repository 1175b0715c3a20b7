# The generated sources of every host build: the page's asset table, the injected scripts and
# the trusted dev authority. VORLANE_EMBED_TOOL is the generator (a target of the Linux build,
# a program of a native build folder for the Windows one).

# embed(<mode> <input> <function> <output> [DEPENDS ...])
function(vorlane_embed mode input function output)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${VORLANE_EMBED_TOOL} ${mode} ${input} ${output} ${function}
    DEPENDS ${VORLANE_EMBED_TOOL} ${ARG_DEPENDS}
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()

set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${gen})
vorlane_embed(assets ${VORLANE_UI_DIST} vorlane::embedded::pageAssets ${gen}/page_assets.cpp
  DEPENDS ${VORLANE_UI_STAMP})
set(script_sources)
foreach(pair bridge:bridgeScript drag-region:dragRegionScript link-interceptor:linkInterceptorScript)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 script)
  list(GET pair 1 symbol)
  vorlane_embed(text ${CMAKE_CURRENT_LIST_DIR}/scripts/${script}.js vorlane::embedded::${symbol}
    ${gen}/${symbol}.cpp DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scripts/${script}.js)
  list(APPEND script_sources ${gen}/${symbol}.cpp)
endforeach()
# With the dev service also its server certificate, which the web view trusts for the service host.
if(VORLANE_USES_DEV_SERVICE AND DEFINED VORLANE_DEV_CA_PEM)
  set(trusted_pem ${VORLANE_DEV_CA_PEM})
  get_filename_component(_dev_tls_dir ${VORLANE_DEV_CA_PEM} DIRECTORY)
  set(service_cert_pem ${_dev_tls_dir}/server.pem)
  set(trusted_deps ${VORLANE_DEV_CA_PEM} ${service_cert_pem} ${VORLANE_DEV_CERTS_TARGET})
else()
  set(trusted_pem ${gen}/no-extra-authority.pem)
  file(WRITE ${trusted_pem} "")
  set(service_cert_pem ${trusted_pem})
  set(trusted_deps ${trusted_pem})
endif()
vorlane_embed(text ${trusted_pem} vorlane::embedded::extraCaPem ${gen}/extraCaPem.cpp DEPENDS ${trusted_deps})
vorlane_embed(text ${service_cert_pem} vorlane::embedded::serviceCertPem ${gen}/serviceCertPem.cpp
  DEPENDS ${trusted_deps})

add_library(vorlane_host_embedded STATIC ${gen}/page_assets.cpp ${script_sources} ${gen}/extraCaPem.cpp
  ${gen}/serviceCertPem.cpp)
target_link_libraries(vorlane_host_embedded PUBLIC vorlane_host_core)
