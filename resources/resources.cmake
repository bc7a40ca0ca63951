# Embeds a module's resources into its target (Windows only): the
# object-properties JSON and the version resource of resources/TARGET.rc.in,
# whose numbers are the project version.
enable_language(RC)

set(SORVANE_OBJECT_PROPERTIES_FILE "${CMAKE_CURRENT_LIST_DIR}/objectproperties.json")
set(SORVANE_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(SORVANE_VERSION_TEXT
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(SORVANE_RESOURCE_FOLDER "${CMAKE_CURRENT_LIST_DIR}")

function(sorvane_module_resources target)
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file("${SORVANE_RESOURCE_FOLDER}/${target}.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  # windres does not see the JSON file as a dependency of the .rc.
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${SORVANE_OBJECT_PROPERTIES_FILE}")
endfunction()
