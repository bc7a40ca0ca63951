// The SLEEF vector functions that the response core uses, for processors
// with AVX2 and FMA. SLEEF's header declares its AVX2 functions only where
// the whole file is built for AVX2; the files that use them are not (they
// call them only after the processor check below), so the functions are
// declared here as the header has them. The declarations take GCC's
// pragmas, which clang does not have: clang builds (the fuzz build) and
// builds without SLEEF use the C library instead.
#pragma once

#if defined(SORVANE_HAVE_SLEEF) && defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define SORVANE_SLEEF_AVX2 1

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,fma")
// atan2(y, x) within one unit in the last place.
extern "C" __m256d Sleef_atan2d4_u10avx2(__m256d y, __m256d x);
#pragma GCC pop_options

inline bool sleef_avx2_available() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return available;
}

#endif
