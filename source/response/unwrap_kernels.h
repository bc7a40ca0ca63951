// The kernel text of the unwrapping sweep's quiet stretches over a lane
// type (lanes.h): blocks of elements none of whose raw differences is
// beyond pi/2, where no decision is taken and the counts stay those of the
// last event. Subtraction, division, negation and the two-sum are correctly
// rounded on every lane type, so a vector gives the bits of the sweep's own
// element-by-element formulas (unwrap.cpp).
#pragma once

#include "response/double_double.h"
#include "response/grid.h"
#include "response/grid_kernels.h"
#include "response/lanes.h"
#include "response/unwrap_stretch.h"

#include <cstdint>

namespace {

// phi + (high + low) rounded once but for the low parts' sum, as
// unwrap.cpp's add_offset forms it, where turned; phi itself where not.
template <bool turned, typename Lane> Lane turned_phase_lanes(Lane phi, Lane high, Lane low) {
  if constexpr (turned) {
    const double_double<Lane> s = two_sum(phi, high);
    return s.hi + (s.lo + low);
  } else {
    return phi;
  }
}

template <typename Lane, bool whole_turned, bool all_turned>
int32_t unwrap_quiet_blocks_counted(const unwrap_arrays &arrays, const unwrap_counts &counts,
                                    int32_t first, int32_t count) {
  using traits = lane_traits<Lane>;
  constexpr int32_t vectors = grid_kernel_lanes / traits::width;
  const Lane half_pi = traits::broadcast(grid_half_pi);
  const Lane minus_one = traits::broadcast(-1.0);
  // The low parts' sum as add_offset forms it for a phase without one.
  const Lane whole_high = traits::broadcast(counts.whole_high);
  const Lane whole_low = traits::broadcast(0.0 + counts.whole_low);
  const Lane all_high = traits::broadcast(counts.all_high);
  const Lane all_low = traits::broadcast(0.0 + counts.all_low);
  int32_t done = 0;
  for (; done + grid_kernel_lanes <= count; done += grid_kernel_lanes) {
    const int32_t at = first + done;
    const double *phi = arrays.phi + at;
    const double *w = arrays.w + at;
    // The block's differences first: one beyond pi/2, or a NaN, ends the
    // quiet blocks before it.
    Lane d[vectors];
    auto quiet = lane_less_equal(half_pi, half_pi);
    for (int32_t v = 0; v < vectors; ++v) {
      const int32_t lane = v * traits::width;
      d[v] = traits::load(phi + lane) - traits::load(phi + lane - 1);
      quiet = lane_and(quiet, lane_less_equal(lane_abs(d[v]), half_pi));
    }
    if (!lane_all(quiet)) {
      break;
    }
    for (int32_t v = 0; v < vectors; ++v) {
      const int32_t lane = v * traits::width;
      const Lane p = traits::load(phi + lane);
      const Lane frequency = traits::load(w + lane);
      traits::store(arrays.response + at + lane,
                    turned_phase_lanes<whole_turned>(p, whole_high, whole_low));
      traits::store(arrays.phase_delay + at + lane,
                    -(turned_phase_lanes<all_turned>(p, all_high, all_low) / frequency));
      traits::store(arrays.group_delay + at + lane,
                    (minus_one / (frequency - traits::load(w + lane - 1))) * d[v]);
    }
  }
  return done;
}

// Elements first ... first + count - 1 (first >= 1) of the sweep, whole
// blocks of grid_kernel_lanes while no raw difference of a block is beyond
// pi/2 and none is NaN: the phase response as it stands under the whole
// count, the phase delay under both, and the group delay of the raw
// difference. Returns the elements filled, a multiple of grid_kernel_lanes.
template <typename Lane>
int32_t unwrap_quiet_blocks(const unwrap_arrays &arrays, const unwrap_counts &counts, int32_t first,
                            int32_t count) {
  if (counts.whole == 0.0) {
    return counts.all == 0.0
               ? unwrap_quiet_blocks_counted<Lane, false, false>(arrays, counts, first, count)
               : unwrap_quiet_blocks_counted<Lane, false, true>(arrays, counts, first, count);
  }
  return counts.all == 0.0
             ? unwrap_quiet_blocks_counted<Lane, true, false>(arrays, counts, first, count)
             : unwrap_quiet_blocks_counted<Lane, true, true>(arrays, counts, first, count);
}

} // namespace
