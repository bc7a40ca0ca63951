# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain (posix
# thread model). Every binary links the GCC runtime, libstdc++ and winpthread
# statically, so that what is built needs only system DLLs and OvroAPI.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SORVANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SORVANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORVANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SORVANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take the static archives of libgcc, libstdc++ and
# winpthread; system DLLs are still reached through their import libraries.
set(SORVANE_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${SORVANE_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${SORVANE_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${SORVANE_MINGW_STATIC_RUNTIME}")

# Debian's header-only packages, found through shims that expose only their
# own headers.
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw-w64/nlohmann_json" CACHE PATH "")
set(CLI11_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw-w64/CLI11" CACHE PATH "")
set(Eigen3_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw-w64/Eigen3" CACHE PATH "")
