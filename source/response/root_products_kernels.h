// Kernel text of the root products' plain pass, written once over the lane
// type (lanes.h) and instantiated once per entry by make_entry
// (grid_kernel_entry.h):
//   root_factors   the factors of a run of roots multiplied into the
//                  running products of a block of points, with the two
//                  running products of the bound for the roots that need
//                  them (root_products.h), then the bound they claim, and
//                  the products and that pair brought back to between 0.5
//                  and 1 by powers of two
#pragma once

#include "response/lanes.h"
#include "response/root_products.h"

#include <cstdint>

namespace {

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
