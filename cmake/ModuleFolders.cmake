# check_module_folders(SOURCE_DIR LISTED...): a module is a top-level folder
# MODULE holding MODULE/MODULE.rc; stops with a message naming any such folder
# that LISTED does not hold, so that no module is left out of the build unsaid.
function(check_module_folders source_dir)
  set(listed ${ARGN})
  # Looked at again by every build, so a new module folder is met at once.
  set(again CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(again "")
  endif()
  file(GLOB scripts RELATIVE ${source_dir} ${again} ${source_dir}/*/*.rc)
  list(SORT scripts)
  foreach(script IN LISTS scripts)
    get_filename_component(folder ${script} DIRECTORY)
    get_filename_component(name ${script} NAME_WE)
    if(folder STREQUAL name AND NOT folder IN_LIST listed)
      message(FATAL_ERROR "${script}: the folder ${folder} holds a gauge module, but ${folder} is not in "
                          "GAUGE_MODULES (CMakeLists.txt): add it there to build it, in the order the README lists the modules.")
    endif()
  endforeach()
endfunction()
