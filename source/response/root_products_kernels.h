// Kernel text of the root products' plain pass, written once over the lane
// type (lanes.h) and instantiated by grid_kernels_portable.cpp and
// grid_kernels_avx2.cpp:
//   root_factors   the factors of a run of roots multiplied into the
//                  running products of a block of points, with the two
//                  running products of the bound (root_products.h)
#pragma once

#include "response/lanes.h"
#include "response/root_products.h"

#include <cstdint>

namespace {

// The larger of a and b, or a where they are unordered: the same choice in
// both lane types.
inline double lane_max(double a, double b) { return a < b ? b : a; }

#if defined(SORVANE_LANES_AVX2)
inline avx2_lane lane_max(avx2_lane a, avx2_lane b) { return {_mm256_max_pd(b.v, a.v)}; }
#endif

// For each point j < points (a multiple of the lane width) and each root k
// < count in order: f = sigma e_j - sigma r_k, the product times f, and
// error_sum = error_sum * m + a_k * size_product, size_product *= m, with
// m = max(|Re f|, |Im f|).
template <typename Lane>
void root_factors(const scaled_root *roots, int32_t count, int32_t points,
                  const root_factor_block &block) {
  using L = lane_traits<Lane>;
  for (int32_t j = 0; j < points; j += L::width) {
    const Lane e_re = L::load(block.e_re + j);
    const Lane e_im = L::load(block.e_im + j);
    Lane re = L::load(block.re + j);
    Lane im = L::load(block.im + j);
    Lane error_sum = L::load(block.error_sum + j);
    Lane size_product = L::load(block.size_product + j);
    for (int32_t k = 0; k < count; ++k) {
      const Lane sigma = L::broadcast(roots[k].sigma);
      const Lane f_re = e_re * sigma + L::broadcast(roots[k].neg_re);
      const Lane f_im = e_im * sigma + L::broadcast(roots[k].neg_im);
      const Lane next_re = re * f_re - im * f_im;
      const Lane next_im = im * f_re + re * f_im;
      re = next_re;
      im = next_im;
      const Lane size = lane_max(lane_abs(f_re), lane_abs(f_im));
      error_sum = error_sum * size + L::broadcast(roots[k].error) * size_product;
      size_product = size_product * size;
    }
    L::store(block.re + j, re);
    L::store(block.im + j, im);
    L::store(block.error_sum + j, error_sum);
    L::store(block.size_product + j, size_product);
  }
}

} // namespace
