// The AVX-512 entry of the kernel table: every kernel text instantiated over
// eight doubles in a ZMM register. CMake compiles this file alone with
// -mavx512f -mfma; lanes.h says why nothing of it can reach a processor or
// a system without them.
#include "response/lanes_avx512.h"

#include "response/grid_kernel_entry.h"

extern constinit const grid_kernels grid_kernels_avx512;
constinit const grid_kernels grid_kernels_avx512 = make_entry<avx512_lane>("avx512");
