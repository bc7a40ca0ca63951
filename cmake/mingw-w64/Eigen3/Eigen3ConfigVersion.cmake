# The version of the Debian package that the shim stands for.
include("/usr/share/eigen3/cmake/Eigen3ConfigVersion.cmake")
