// Kernel text of the root products' plain pass, written once over the lane
// type (lanes.h) and instantiated by grid_kernels_portable.cpp and
// grid_kernels_avx2.cpp:
//   root_factors   the factors of a run of roots multiplied into the
//                  running products of a block of points, with the two
//                  running products of the bound for the roots that need
//                  them (root_products.h), then the bound they claim, and
//                  the products and that pair brought back to between 0.5
//                  and 1 by powers of two
#pragma once

#include "response/lanes.h"
#include "response/root_products.h"

#include <bit>
#include <cstdint>

namespace {

// The larger of a and b, or a where they are unordered: the same choice in
// both lane types.
inline double lane_max(double a, double b) { return a < b ? b : a; }

// The power of two 2^-exponent that brings a normal reference to between
// 0.5 and 1; for zero, subnormal, very large and non-finite references,
// which kept points never have, 1 and 0. Bit operations only.
struct normalising_power {
  double scale;
  double exponent;
};

inline normalising_power normalising_power_of(double reference) {
  const auto biased = static_cast<int64_t>((std::bit_cast<uint64_t>(reference) >> 52) & 0x7ff);
  const bool in_range = biased >= 1 && biased <= 2044;
  const auto scale = std::bit_cast<double>(static_cast<uint64_t>(2045 - biased) << 52);
  return {in_range ? scale : 1.0, in_range ? static_cast<double>(biased - 1022) : 0.0};
}

#if defined(SORVANE_LANES_AVX2)
inline avx2_lane lane_max(avx2_lane a, avx2_lane b) { return {_mm256_max_pd(b.v, a.v)}; }

struct normalising_power_lanes {
  avx2_lane scale;
  avx2_lane exponent;
};

// The same per lane, in integer lanes: the biased exponent b, the scale's
// bits (2045 - b) << 52, and b as a double through 2^52 + b - 2^52.
inline normalising_power_lanes normalising_power_of(avx2_lane reference) {
  const __m256i bits = _mm256_castpd_si256(reference.v);
  const __m256i biased = _mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7ff));
  const __m256i in_range = _mm256_and_si256(_mm256_cmpgt_epi64(biased, _mm256_setzero_si256()),
                                            _mm256_cmpgt_epi64(_mm256_set1_epi64x(2045), biased));
  const __m256d scale = _mm256_castsi256_pd(
      _mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(2045), biased), 52));
  const __m256d two_52 = _mm256_set1_pd(0x1p52);
  const __m256d biased_value = _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_or_si256(biased, _mm256_castpd_si256(two_52))), two_52);
  const __m256d exponent = _mm256_sub_pd(biased_value, _mm256_set1_pd(1022.0));
  const __m256d mask = _mm256_castsi256_pd(in_range);
  return {{_mm256_blendv_pd(_mm256_set1_pd(1.0), scale, mask)},
          {_mm256_blendv_pd(_mm256_setzero_pd(), exponent, mask)}};
}
#endif

// The running values of one set of lanes (root_factor_block).
template <typename Lane> struct factor_lanes {
  Lane e_re;
  Lane e_im;
  Lane re;
  Lane im;
  Lane error_sum;
  Lane size_product;
};

// A set's running values from the block, or, on a first run, the product
// 1 and an empty bound.
template <typename Lane>
inline factor_lanes<Lane> load_lanes(const root_factor_run &run, const root_factor_block &block,
                                     int32_t j) {
  using L = lane_traits<Lane>;
  const Lane e_re = L::load(block.e_re + j);
  const Lane e_im = L::load(block.e_im + j);
  if (run.first) {
    return {e_re, e_im, L::broadcast(1.0), L::broadcast(0.0), L::broadcast(0.0), L::broadcast(1.0)};
  }
  return {e_re,
          e_im,
          L::load(block.re + j),
          L::load(block.im + j),
          L::load(block.error_sum + j),
          L::load(block.size_product + j)};
}

// The bound the set's values claim, then the product normalised into its
// exponent and the pair scaled alike, which leaves their ratio as it was;
// all stored.
template <typename Lane>
inline void store_lanes(const factor_lanes<Lane> &v, const root_factor_run &run,
                        const root_factor_block &block, int32_t j) {
  using L = lane_traits<Lane>;
  L::store(block.bound + j, L::broadcast(plain_bound_margin) *
                                (v.error_sum / v.size_product + L::broadcast(run.other_error)));
  const auto product = normalising_power_of(lane_max(lane_abs(v.re), lane_abs(v.im)));
  L::store(block.re + j, v.re * product.scale);
  L::store(block.im + j, v.im * product.scale);
  const Lane exponent = run.first ? L::broadcast(0.0) : L::load(block.exponent + j);
  L::store(block.exponent + j, exponent + L::broadcast(run.shift) + product.exponent);
  const auto pair = normalising_power_of(v.size_product);
  L::store(block.error_sum + j, v.error_sum * pair.scale);
  L::store(block.size_product + j, v.size_product * pair.scale);
}

// The roots' factors into every set of lanes given, the sets side by side
// as each factor's product waits on the one before.
template <typename Lane, typename... Sets>
inline void multiply_factors(const scaled_root *roots, int32_t count, Sets &...sets) {
  using L = lane_traits<Lane>;
  for (int32_t k = 0; k < count; ++k) {
    const Lane sigma = L::broadcast(roots[k].sigma);
    const Lane neg_re = L::broadcast(roots[k].neg_re);
    const Lane neg_im = L::broadcast(roots[k].neg_im);
    const Lane error = L::broadcast(roots[k].error);
    const bool tracked = roots[k].tracked;
    const auto step = [&](factor_lanes<Lane> &v, bool scaled) {
      const Lane f_re = (scaled ? v.e_re * sigma : v.e_re) + neg_re;
      const Lane f_im = (scaled ? v.e_im * sigma : v.e_im) + neg_im;
      const Lane next_re = v.re * f_re - v.im * f_im;
      const Lane next_im = v.im * f_re + v.re * f_im;
      v.re = next_re;
      v.im = next_im;
      if (tracked) {
        const Lane size = lane_max(lane_abs(f_re), lane_abs(f_im));
        v.error_sum = v.error_sum * size + error * v.size_product;
        v.size_product = v.size_product * size;
      }
    };
    // Most roots are not scaled, and e * 1 is e: the products are left out.
    if (roots[k].sigma == 1.0) {
      (step(sets, false), ...);
    } else {
      (step(sets, true), ...);
    }
  }
}

// For each point j < points (a multiple of the lane width) and each root k
// < count in order: f = sigma e_j - sigma r_k and the product times f; for
// a tracked root also error_sum = error_sum * m + a_k * size_product and
// size_product *= m, with m = max(|Re f|, |Im f|). Then the bound, the
// normalised product and its exponent, as store_lanes gives them.
template <typename Lane>
void root_factors(const scaled_root *roots, int32_t count, int32_t points,
                  const root_factor_run &run, const root_factor_block &block) {
  constexpr int32_t width = lane_traits<Lane>::width;
  int32_t j = 0;
  for (; j + 3 * width <= points; j += 3 * width) {
    factor_lanes<Lane> first = load_lanes<Lane>(run, block, j);
    factor_lanes<Lane> second = load_lanes<Lane>(run, block, j + width);
    factor_lanes<Lane> third = load_lanes<Lane>(run, block, j + 2 * width);
    multiply_factors<Lane>(roots, count, first, second, third);
    store_lanes(first, run, block, j);
    store_lanes(second, run, block, j + width);
    store_lanes(third, run, block, j + 2 * width);
  }
  for (; j < points; j += width) {
    factor_lanes<Lane> only = load_lanes<Lane>(run, block, j);
    multiply_factors<Lane>(roots, count, only);
    store_lanes(only, run, block, j);
  }
}

} // namespace
