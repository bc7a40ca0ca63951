# Embeds the module's resources into the sorvane target (Windows only): the
# object-properties JSON and the version resource, whose numbers are the
# project version.
enable_language(RC)

set(SORVANE_OBJECT_PROPERTIES_FILE "${CMAKE_CURRENT_LIST_DIR}/objectproperties.json")
set(SORVANE_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(SORVANE_VERSION_TEXT
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
configure_file("${CMAKE_CURRENT_LIST_DIR}/sorvane.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/sorvane.rc"
               @ONLY)

target_sources(sorvane PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/sorvane.rc")
# windres does not see the JSON file as a dependency of the .rc.
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/sorvane.rc" PROPERTIES OBJECT_DEPENDS
                            "${SORVANE_OBJECT_PROPERTIES_FILE}")
