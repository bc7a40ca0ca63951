# The literal reference evaluations that the core tests and the oracle
# driver check the core against. Included by tests/core and, in builds
# without the test suite, by the top level for the oracle driver alone.
add_library(sorvane_reference STATIC "${CMAKE_CURRENT_LIST_DIR}/reference_response.cpp")
target_include_directories(sorvane_reference PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(sorvane_reference PUBLIC sorvane_core)
