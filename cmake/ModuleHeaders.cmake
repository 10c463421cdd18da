# module_headers: "MODULE/name.h" for the tables a module folder shares with
# the artwork generator, the host and the tests (switchbank/switches.h). The
# include path holds links to the module folders and nothing else, so the
# source tree's other folders stay out of reach.
set(module_header_links ${CMAKE_BINARY_DIR}/module_headers)
file(MAKE_DIRECTORY ${module_header_links})
foreach(module IN LISTS GAUGE_MODULES)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${module} ${module_header_links}/${module} SYMBOLIC)
endforeach()
add_library(module_headers INTERFACE)
target_include_directories(module_headers INTERFACE ${module_header_links})
