// The one CPU probe of the grid evaluation and the table of kernel entries
// it allows.
#include "response/grid_kernels.h"

namespace {

bool portable_forced = false;

bool processor_has_avx2_and_fma() {
#if defined(SORVANE_GRID_KERNELS_AVX2)
  // GCC's probe also checks that the operating system saves the AVX state.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

std::span<const grid_kernels> probed_table() {
#if defined(SORVANE_GRID_KERNELS_AVX2)
  static const grid_kernels entries[] = {grid_kernels_portable, grid_kernels_avx2};
#else
  static const grid_kernels entries[] = {grid_kernels_portable};
#endif
  return {entries, processor_has_avx2_and_fma() ? std::size(entries) : 1};
}

} // namespace

std::span<const grid_kernels> grid_kernel_table() {
  static const std::span<const grid_kernels> table = probed_table();
  return table;
}

const grid_kernels &grid_kernels_chosen() {
  const std::span<const grid_kernels> table = grid_kernel_table();
  return portable_forced ? table.front() : table.back();
}

void grid_kernels_force_portable(bool portable) { portable_forced = portable; }
