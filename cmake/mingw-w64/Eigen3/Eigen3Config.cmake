# libeigen3-dev for the MinGW-w64 cross build (see ../header_only.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/../header_only.cmake")
sorvane_mingw_header_only(Eigen3::Eigen Eigen eigen3)
