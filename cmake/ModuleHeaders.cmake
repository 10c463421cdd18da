# MODULE_HEADERS_DIR: a folder holding a link to each module's folder and
# nothing else. The artwork tool and the host include a module's own headers
# (its dial scale, its notes for the guide) as "MODULE/NAME.h" from there,
# without the whole source tree on their include path.
set(MODULE_HEADERS_DIR ${CMAKE_BINARY_DIR}/module_headers)
file(MAKE_DIRECTORY ${MODULE_HEADERS_DIR})
foreach(module IN LISTS GAUGE_MODULES)
  if(NOT EXISTS ${MODULE_HEADERS_DIR}/${module})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${module} ${MODULE_HEADERS_DIR}/${module} SYMBOLIC)
  endif()
endforeach()
