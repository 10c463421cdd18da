# The demo aircraft as an author ships it, put together in the build folder:
# panels/demo's aircraft.cfg, panel/panel.cfg and scenario copied, and the
# main window's background drawn by artgen beside panel.cfg. Sets
# DEMO_PANEL_CFG, the copy every default and test uses, and the target
# demo_aircraft that makes it. Needs ARTGEN_EXECUTABLE and ARTGEN_TARGET.
set(demo_source ${CMAKE_SOURCE_DIR}/panels/demo)
set(demo_folder ${CMAKE_BINARY_DIR}/panels/demo)
set(DEMO_PANEL_CFG ${demo_folder}/panel/panel.cfg)

set(demo_outputs "")
foreach(file aircraft.cfg panel/panel.cfg scenario.panel)
  add_custom_command(OUTPUT ${demo_folder}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${demo_source}/${file} ${demo_folder}/${file}
                     DEPENDS ${demo_source}/${file}
                     VERBATIM)
  list(APPEND demo_outputs ${demo_folder}/${file})
endforeach()

# The main window's file= line names it; size_mm is 1330 x 780, one pixel a unit.
add_custom_command(OUTPUT ${demo_folder}/panel/main_panel.bmp
                   COMMAND ${ARTGEN_EXECUTABLE} --panel-background ${demo_source}/panel/panel.cfg 0
                           ${demo_folder}/panel/main_panel.bmp 1330 780
                   DEPENDS ${ARTGEN_TARGET} ${demo_source}/panel/panel.cfg
                   VERBATIM)
list(APPEND demo_outputs ${demo_folder}/panel/main_panel.bmp)
add_custom_target(demo_aircraft ALL DEPENDS ${demo_outputs})
