# Shared by the package shims beside this file. Debian's header-only
# libraries live in /usr/include, which a MinGW build must never search (its
# C headers would shadow the Windows ones), so each shim links just its own
# header folder into a folder of the build tree and points an imported
# target there. A third argument names the folder under /usr/include that
# holds the header folder, where it is not /usr/include itself (eigen3).
function(sorvane_mingw_header_only target header_folder)
  set(include_dir "${CMAKE_BINARY_DIR}/mingw-w64-header-only")
  set(source "/usr/include/${header_folder}")
  if(ARGC GREATER 2)
    set(source "/usr/include/${ARGV2}/${header_folder}")
  endif()
  if(NOT IS_DIRECTORY "${source}")
    message(FATAL_ERROR "${source} is missing: install the Debian package")
  endif()
  file(MAKE_DIRECTORY "${include_dir}")
  if(NOT EXISTS "${include_dir}/${header_folder}")
    file(CREATE_LINK "${source}" "${include_dir}/${header_folder}" SYMBOLIC)
  endif()
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${include_dir}")
  endif()
endfunction()
