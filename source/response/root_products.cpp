// Root products over blocks of points: the factors of one root are applied
// to every point of a block before the next root, so that the loop over
// points vectorises. Each point sees exactly the operations of the textbook
// complex_add and complex_mul, in the same order; the file is compiled
// without contraction into fused operations, and the AVX2 variant (chosen
// at run time on x86-64) is the same loop with wider vectors.
#include "response/root_products.h"

#include "response/unit_circle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::size_t block = 256;

#if defined(__GNUC__)
#define SORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define SORVANE_ALWAYS_INLINE inline
#endif

SORVANE_ALWAYS_INLINE void apply_roots(const double *roots, std::size_t count, std::size_t points,
                                       const double *e_re, const double *e_im, double *p_re,
                                       double *p_im) {
  for (std::size_t j = 0; j < points; ++j) {
    p_re[j] = 1.0;
    p_im[j] = 0.0;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const double r_re = -roots[2 * k];
    const double r_im = -roots[2 * k + 1];
    for (std::size_t j = 0; j < points; ++j) {
      const double f_re = e_re[j] + r_re;
      const double f_im = e_im[j] + r_im;
      const double re = p_re[j] * f_re - p_im[j] * f_im;
      const double im = p_im[j] * f_re + p_re[j] * f_im;
      p_re[j] = re;
      p_im[j] = im;
    }
  }
}

void apply_roots_portable(const double *roots, std::size_t count, std::size_t points,
                          const double *e_re, const double *e_im, double *p_re, double *p_im) {
  apply_roots(roots, count, points, e_re, e_im, p_re, p_im);
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) void apply_roots_avx2(const double *roots, std::size_t count,
                                                      std::size_t points, const double *e_re,
                                                      const double *e_im, double *p_re,
                                                      double *p_im) {
  apply_roots(roots, count, points, e_re, e_im, p_re, p_im);
}

bool avx2_available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#endif

} // namespace

void grid_root_products(std::span<const double> roots, std::size_t count, std::span<const double> w,
                        std::span<complex_value> values) {
  count = std::min(count, roots.size() / 2);
  double e_re[block];
  double e_im[block];
  double p_re[block];
  double p_im[block];
  for (std::size_t first = 0; first < w.size(); first += block) {
    const std::size_t points = std::min(block, w.size() - first);
    unit_circle_values(w.subspan(first, points), {e_re, points}, {e_im, points});
#if defined(__GNUC__) && defined(__x86_64__)
    if (avx2_available()) {
      apply_roots_avx2(roots.data(), count, points, e_re, e_im, p_re, p_im);
    } else {
      apply_roots_portable(roots.data(), count, points, e_re, e_im, p_re, p_im);
    }
#else
    apply_roots_portable(roots.data(), count, points, e_re, e_im, p_re, p_im);
#endif
    for (std::size_t j = 0; j < points; ++j) {
      values[first + j] = {p_re[j], p_im[j]};
    }
  }
}
