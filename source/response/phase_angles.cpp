// Raw phase by vector atan2 where available; see phase_angles.h.
#include "response/phase_angles.h"

#include "response/sleef_avx2.h"

#include <cmath>
#include <cstddef>

namespace {

void scalar_angles(const complex_value *b, const complex_value *a, double *phi, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    phi[i] = std::atan2(b[i].im, b[i].re) - std::atan2(a[i].im, a[i].re);
  }
}

#if defined(SORVANE_SLEEF_AVX2)
#define SORVANE_AVX2 __attribute__((target("avx2,fma")))

struct parts {
  __m256d re;
  __m256d im;
};

// Four interleaved complex values as a vector of real and one of imaginary
// parts.
SORVANE_AVX2 inline parts split(const complex_value *v) {
  const __m256d first = _mm256_loadu_pd(&v[0].re);
  const __m256d second = _mm256_loadu_pd(&v[2].re);
  return {_mm256_permute4x64_pd(_mm256_unpacklo_pd(first, second), 0xD8),
          _mm256_permute4x64_pd(_mm256_unpackhi_pd(first, second), 0xD8)};
}

SORVANE_AVX2 std::size_t vector_angles(const complex_value *b, const complex_value *a, double *phi,
                                       std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const parts pb = split(b + i);
    const parts pa = split(a + i);
    _mm256_storeu_pd(phi + i, _mm256_sub_pd(Sleef_atan2d4_u10avx2(pb.im, pb.re),
                                            Sleef_atan2d4_u10avx2(pa.im, pa.re)));
  }
  return i;
}
#endif

} // namespace

void phase_angles(std::span<const complex_value> numerator_values,
                  std::span<const complex_value> denominator_values, std::span<double> phi) {
  std::size_t done = 0;
#if defined(SORVANE_SLEEF_AVX2)
  if (sleef_avx2_available()) {
    done =
        vector_angles(numerator_values.data(), denominator_values.data(), phi.data(), phi.size());
  }
#endif
  scalar_angles(numerator_values.data() + done, denominator_values.data() + done, phi.data() + done,
                phi.size() - done);
}
