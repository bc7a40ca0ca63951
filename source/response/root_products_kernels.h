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

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// The running values of one set of lanes (root_factor_block).
template <typename Lane> struct factor_lanes {
  Lane e_re;
  Lane e_im;
  Lane f_re; // the last root's factor
  Lane f_im;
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
  const Lane none = L::broadcast(0.0);
  if (run.first) {
    return {e_re, e_im, none, none, L::broadcast(1.0), none, none, L::broadcast(1.0)};
  }
  return {e_re,
          e_im,
          none,
          none,
          L::load(block.re + j),
          L::load(block.im + j),
          L::load(block.error_sum + j),
          L::load(block.size_product + j)};
}

// The bound the set's values claim, then the product normalised into its
// exponent and the pair scaled alike, which leaves their ratio as it was;
// all stored. Returns 1 where a bound is not within the tolerance (a NaN
// included), else 0.
template <typename Lane>
inline int32_t store_lanes(const factor_lanes<Lane> &v, const root_factor_run &run,
                           const root_factor_block &block, int32_t j) {
  using L = lane_traits<Lane>;
  const Lane bound = L::broadcast(plain_bound_margin) *
                     (v.error_sum / v.size_product + L::broadcast(run.other_error));
  L::store(block.bound + j, bound);
  const auto product = normalising_power_of(lane_max(lane_abs(v.re), lane_abs(v.im)));
  L::store(block.re + j, v.re * product.scale);
  L::store(block.im + j, v.im * product.scale);
  const Lane exponent = run.first ? L::broadcast(0.0) : L::load(block.exponent + j);
  L::store(block.exponent + j, exponent + L::broadcast(run.shift) + product.exponent);
  const auto pair = normalising_power_of(v.size_product);
  L::store(block.error_sum + j, v.error_sum * pair.scale);
  L::store(block.size_product + j, v.size_product * pair.scale);
  return lane_all(lane_less_equal(bound, L::broadcast(acceptance_tolerance))) ? 0 : 1;
}

// Whether each set keeps its last factor from root to root, for a repeated
// root to use again (the zeroes of most low- and high-pass designs are one
// root repeated): with AVX-512's 32 registers; with 16, the factors held
// crowded out the running values and cost more than they saved.
template <typename Lane> inline constexpr bool factors_held = lane_traits<Lane>::width >= 8;

// How many sets of lanes run side by side.
template <typename Lane> inline constexpr int32_t factor_sets = factors_held<Lane> ? 4 : 3;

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
    const auto step = [&](factor_lanes<Lane> &v, bool repeated, bool scaled) {
      if (!repeated) {
        v.f_re = (scaled ? v.e_re * sigma : v.e_re) + neg_re;
        v.f_im = (scaled ? v.e_im * sigma : v.e_im) + neg_im;
      }
      const Lane f_re = v.f_re;
      const Lane f_im = v.f_im;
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
    // A root the same as the one before has its factor already (within a
    // run: the first of a run forms its own). Most roots are not scaled,
    // and e * 1 is e: the products are left out.
    if (factors_held<Lane> && k > 0 && roots[k].repeats_previous) {
      (step(sets, true, false), ...);
    } else if (roots[k].sigma == 1.0) {
      (step(sets, false, false), ...);
    } else {
      (step(sets, false, true), ...);
    }
  }
}

// The sets of lanes from point j on, one for each S: loaded, multiplied by
// every root's factor, stored; returns how many hold a bound beyond.
template <typename Lane, std::size_t... S>
inline int32_t sets_side_by_side(const scaled_root *roots, int32_t count,
                                 const root_factor_run &run, const root_factor_block &block,
                                 int32_t j, std::index_sequence<S...>) {
  constexpr auto width = static_cast<int32_t>(lane_traits<Lane>::width);
  factor_lanes<Lane> set[] = {load_lanes<Lane>(run, block, j + static_cast<int32_t>(S) * width)...};
  multiply_factors<Lane>(roots, count, set[S]...);
  return (store_lanes(set[S], run, block, j + static_cast<int32_t>(S) * width) + ...);
}

// For each point j < points (a multiple of the lane width) and each root k
// < count in order: f = sigma e_j - sigma r_k and the product times f; for
// a tracked root also error_sum = error_sum * m + a_k * size_product and
// size_product *= m, with m = max(|Re f|, |Im f|). Then the bound, the
// normalised product and its exponent, as store_lanes gives them; returns
// how many vectors hold a bound not within the tolerance.
template <typename Lane>
int32_t root_factors(const scaled_root *roots, int32_t count, int32_t points,
                     const root_factor_run &run, const root_factor_block &block) {
  constexpr int32_t width = lane_traits<Lane>::width;
  constexpr int32_t sets = factor_sets<Lane>;
  int32_t beyond = 0;
  int32_t j = 0;
  for (; j + sets * width <= points; j += sets * width) {
    beyond +=
        sets_side_by_side<Lane>(roots, count, run, block, j, std::make_index_sequence<sets>{});
  }
  for (; j < points; j += width) {
    factor_lanes<Lane> only = load_lanes<Lane>(run, block, j);
    multiply_factors<Lane>(roots, count, only);
    beyond += store_lanes(only, run, block, j);
  }
  return beyond;
}

} // namespace
