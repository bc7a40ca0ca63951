# The version of the Debian package that the shim stands for.
include("/usr/share/cmake/CLI11/CLI11ConfigVersion.cmake")
