// The one CPU probe of the grid evaluation and the table of kernel entries
// it allows: the portable entry, then each vector entry built in whose
// instructions the processor has and whose registers the operating system
// saves, narrowest first. SORVANE_KERNEL_ENTRY, where set to the name of an
// entry of that table, ends the table at that entry (for comparing the
// entries' speed; every entry gives the same bits).
#include "response/grid_kernels.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#if defined(SORVANE_GRID_KERNELS_SSE2)
extern const grid_kernels grid_kernels_sse2;
#endif
#if defined(SORVANE_GRID_KERNELS_AVX2)
extern const grid_kernels grid_kernels_avx2;
#endif
#if defined(SORVANE_GRID_KERNELS_AVX512)
extern const grid_kernels grid_kernels_avx512;
#endif

namespace {

const grid_kernels *forced = nullptr;

// The instruction sets of the vector entries that the processor has and
// the operating system enables.
struct vector_support {
  bool sse2 = false;   // SSE2: every x86-64 has it, and every x86-64 system saves XMM
  bool avx2 = false;   // AVX2 and FMA, with the YMM state saved
  bool avx512 = false; // AVX-512F besides, with the opmask and ZMM state saved
};

vector_support probe_vector_support() {
  vector_support support;
#if defined(__x86_64__)
  support.sse2 = true;
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0 ||
      (ecx & bit_AVX) == 0 || (ecx & bit_FMA) == 0) {
    return support;
  }
  // XCR0: which register states the operating system saves on a switch.
  unsigned xcr0_low = 0;
  unsigned xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned sse_avx_state = 0x6; // XMM and the upper YMM halves
  constexpr unsigned avx512_state = 0xe0; // opmask, ZMM_Hi256, Hi16_ZMM
  if ((xcr0_low & sse_avx_state) != sse_avx_state ||
      __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
    return support;
  }
  support.avx2 = (ebx & bit_AVX2) != 0;
  support.avx512 =
      support.avx2 && (ebx & bit_AVX512F) != 0 && (xcr0_low & avx512_state) == avx512_state;
#endif
  return support;
}

struct probed_entries {
  grid_kernels entries[4];
  std::size_t count = 0;
};

probed_entries probe_table() {
  [[maybe_unused]] const vector_support support = probe_vector_support();
  probed_entries table;
  table.entries[table.count++] = grid_kernels_portable;
#if defined(SORVANE_GRID_KERNELS_SSE2)
  if (support.sse2) {
    table.entries[table.count++] = grid_kernels_sse2;
  }
#endif
#if defined(SORVANE_GRID_KERNELS_AVX2)
  if (support.avx2) {
    table.entries[table.count++] = grid_kernels_avx2;
  }
#endif
#if defined(SORVANE_GRID_KERNELS_AVX512)
  if (support.avx512) {
    table.entries[table.count++] = grid_kernels_avx512;
  }
#endif
  if (const char *last = std::getenv("SORVANE_KERNEL_ENTRY")) {
    for (std::size_t k = 0; k < table.count; ++k) {
      if (std::strcmp(table.entries[k].name, last) == 0) {
        table.count = k + 1;
      }
    }
  }
  return table;
}

} // namespace

std::span<const grid_kernels> grid_kernel_table() {
  static const probed_entries table = probe_table();
  return {table.entries, table.count};
}

const grid_kernels &grid_kernels_chosen() {
  return forced != nullptr ? *forced : grid_kernel_table().back();
}

void grid_kernels_force(const grid_kernels *entry) { forced = entry; }

void grid_kernels_force_portable(bool portable) {
  grid_kernels_force(portable ? &grid_kernel_table().front() : nullptr);
}
