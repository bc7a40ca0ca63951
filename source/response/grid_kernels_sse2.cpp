// The SSE2 entry of the kernel table: every kernel text instantiated over
// two doubles in an SSE2 register, for x86-64 processors without AVX2 and
// FMA. CMake compiles this file with -msse2 (every x86-64 has it).
#include "response/lanes_sse2.h"

#include "response/grid_kernel_entry.h"

extern constinit const grid_kernels grid_kernels_sse2;
constinit const grid_kernels grid_kernels_sse2 = make_entry<sse2_lane>("sse2");
