# The Windows deliverable: binaries without debug sections, their DWARF
# kept in separate files, and the install rules that lay out what a user
# copies.

# After each link, moves the DWARF sections of the target's file into
# .debug/NAME.debug beside it and leaves a debug link in their place, where
# gdb finds them.
function(sorvane_split_debug_info target)
  set(file "$<TARGET_FILE:${target}>")
  set(debug_folder "$<TARGET_FILE_DIR:${target}>/.debug")
  set(debug_file "${debug_folder}/$<TARGET_FILE_NAME:${target}>.debug")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${debug_folder}"
    COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${file}" "${debug_file}"
    COMMAND "${CMAKE_OBJCOPY}" --strip-all "--add-gnu-debuglink=${debug_file}" "${file}"
    VERBATIM)
endfunction()

# cmake --install build/windows --prefix DIR gives DIR/bin/ovro-host.exe,
# DIR/bin/OvroAPI.dll, DIR/modules/sorvane.ovx64 and draskel.ovx64: the host's default
# module folder is modules\ beside its bin\. The import library of
# OvroAPI.dll only comes with --component development.
function(sorvane_install_windows)
  install(TARGETS ovro-host RUNTIME DESTINATION bin)
  install(TARGETS OvroAPI
    RUNTIME DESTINATION bin
    ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
  install(TARGETS sorvane draskel LIBRARY DESTINATION modules)
endfunction()
