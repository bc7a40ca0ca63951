// The portable entry of the kernel table: every kernel text instantiated
// over one double.
#include "response/grid_kernel_entry.h"

constinit const grid_kernels grid_kernels_portable = make_entry<double>("portable");
