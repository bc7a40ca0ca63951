# The version of the Debian package that the shim stands for.
include("/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake")
