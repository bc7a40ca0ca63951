// cos and sin of many angles; see unit_circle.h.
#include "response/unit_circle.h"

#include "response/sleef_avx2.h"

#include <cmath>
#include <cstddef>

namespace {

#if defined(SORVANE_SLEEF_AVX2)
// The target attribute allows AVX2 and FMA in this function alone, so the caller must check the
// processor first. Returns how many leading angles it filled, a multiple of four.
__attribute__((target("avx2,fma"))) std::size_t vector_values(const double *w, double *cosines,
                                                              double *sines, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    // Unaligned access, since a span of doubles guarantees no 32-byte alignment.
    const sleef_sin_cos v = Sleef_sincosd4_u10avx2(_mm256_loadu_pd(w + i));
    _mm256_storeu_pd(cosines + i, v.cos);
    _mm256_storeu_pd(sines + i, v.sin);
  }
  return i;
}
#endif

} // namespace

void unit_circle_values(std::span<const double> w, std::span<double> cosines,
                        std::span<double> sines) {
  std::size_t done = 0;
#if defined(SORVANE_SLEEF_AVX2)
  if (sleef_avx2_available()) {
    done = vector_values(w.data(), cosines.data(), sines.data(), w.size());
  }
#endif
  // Finishes what the vectors left: of 10 angles, 8 and 9; all of them if done stayed 0.
  for (std::size_t i = done; i < w.size(); ++i) {
    cosines[i] = std::cos(w[i]);
    sines[i] = std::sin(w[i]);
  }
}
