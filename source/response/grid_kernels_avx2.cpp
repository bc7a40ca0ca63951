// The AVX2 entry of the kernel table: every kernel text instantiated over
// four doubles in an AVX2 register. CMake compiles this file alone with
// -mavx2 -mfma; lanes.h says why nothing of it can reach a processor
// without them.
#include "response/lanes_avx2.h"

#include "response/grid_kernel_entry.h"

extern constinit const grid_kernels grid_kernels_avx2;
constinit const grid_kernels grid_kernels_avx2 = make_entry<avx2_lane>("avx2");
