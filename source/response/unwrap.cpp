// Phase unwrapping, phase delay and group delay in one sweep, in whole
// counts of half turns added to the raw phase once (unwrap.h). The jump
// decisions are the literal ones: each difference is that of the two
// elements as they stand, here formed exactly enough from their raw phases
// and counts. The counts change only at events, elements whose raw
// difference to the one before is beyond pi/2 (a whole-turn jump is one
// beyond pi). The sweep fills blocks without an event through the kernel
// table (unwrap_kernels.h), the counts' multiples of pi formed once an
// event, and takes a block with one element by element.
#include "response/unwrap.h"

#include "response/double_double.h"
#include "response/grid.h"
#include "response/grid_kernels.h"
#include "response/unwrap_arithmetic.h"
#include "response/unwrap_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// The first l in from ... to - 1 whose raw difference to element l - 1 is
// beyond pi/2, or to.
std::size_t next_event(const double *phi, std::size_t from, std::size_t to) {
  for (std::size_t l = from; l < to; ++l) {
    if (is_jump(phi[l] - phi[l - 1], grid_half_pi)) {
      return l;
    }
  }
  return to;
}

// phi as it stands under the whole count and under the count of both rules:
// unwrap_turned_phase from the multiples of pi the counts hold.
double turned_whole(double phi, const unwrap_counts &k) {
  return k.whole == 0.0 ? phi : add_offset(phi, 0.0, {k.whole_high, k.whole_low});
}
double turned_all(double phi, const unwrap_counts &k) {
  return k.all == 0.0 ? phi : add_offset(phi, 0.0, {k.all_high, k.all_low});
}

// Elements first ... last - 1 (first >= 1) whose counts are those of the
// element before, so that each group delay is that of the raw difference.
void fill_counted(const unwrap_arrays &a, std::size_t first, std::size_t last,
                  const unwrap_counts &k) {
  for (std::size_t j = first; j < last; ++j) {
    a.response[j] = turned_whole(a.phi[j], k);
    a.phase_delay[j] = -(turned_all(a.phi[j], k) / a.w[j]);
    a.group_delay[j] = (-1.0 / (a.w[j] - a.w[j - 1])) * (a.phi[j] - a.phi[j - 1]);
  }
}

// Both decisions at event l, each on the difference of l to l - 1 as they
// stand under its rule, the counts from l on, and the three values of l.
void take_event(const unwrap_arrays &a, std::size_t l, unwrap_counts &k) {
  const double phi = a.phi[l];
  const double before = a.phi[l - 1];
  const double d = phi - before;
  const double whole_before = k.whole;
  const double all_before = k.all;
  if (is_jump(d, grid_pi)) {
    k.whole += jump_step(d, grid_pi, 2.0);
    const double_double<double> offset = half_turns_offset(k.whole);
    k.whole_high = offset.hi;
    k.whole_low = offset.lo;
  }
  // The half-turn rule sees the whole turns taken here, and shares with
  // element l - 1 every half turn before.
  const double d_whole =
      k.whole == whole_before ? d : difference_across_turns(phi, before, k.whole, whole_before);
  k.all += k.whole - whole_before;
  if (is_jump(d_whole, grid_half_pi)) {
    k.all += jump_step(d_whole, grid_half_pi, 1.0);
  }
  if (k.all != all_before) {
    const double_double<double> offset = half_turns_offset(k.all);
    k.all_high = offset.hi;
    k.all_low = offset.lo;
  }
  const double d_all =
      k.all == all_before ? d : difference_across_turns(phi, before, k.all, all_before);
  a.response[l] = turned_whole(phi, k);
  a.phase_delay[l] = -(turned_all(phi, k) / a.w[l]);
  a.group_delay[l] = (-1.0 / (a.w[l] - a.w[l - 1])) * d_all;
}

} // namespace

double unwrap_turned_phase(double phi, double half_turns) {
  return half_turns == 0.0 ? phi : add_offset(phi, 0.0, half_turns_offset(half_turns));
}

void unwrap_phase_group(std::span<const double> phi, std::span<const double> w,
                        std::span<double> phase_response, std::span<double> phase_delay,
                        std::span<double> group_delay) {
  const std::size_t n = phi.size();
  if (n == 0) {
    return;
  }
  phase_response[0] = phi[0];
  if (n == 1) {
    phase_delay[0] = 0.0;
    group_delay[0] = 0.0;
    return;
  }
  // Element 0's phase delay: element 1 under the whole-turn rule alone.
  const double first_step = phi[1] - phi[0];
  phase_delay[0] =
      -(unwrap_turned_phase(
            phi[1], is_jump(first_step, grid_pi) ? jump_step(first_step, grid_pi, 2.0) : 0.0) /
        w[1]);
  const unwrap_arrays arrays{phi.data(), w.data(), phase_response.data(), phase_delay.data(),
                             group_delay.data()};
  const grid_kernels &kernels = grid_kernels_chosen();
  unwrap_counts k{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  std::size_t l = 1;
  while (l < n) {
    l += static_cast<std::size_t>(kernels.unwrap_quiet_blocks(arrays, k, static_cast<int32_t>(l),
                                                              static_cast<int32_t>(n - l)));
    // The block where the quiet ones end, or the elements after the last
    // whole block, element by element.
    const std::size_t end = std::min(n, l + static_cast<std::size_t>(grid_kernel_lanes));
    while (l < end) {
      const std::size_t event = next_event(phi.data(), l, end);
      fill_counted(arrays, l, event, k);
      l = event;
      if (event < end) {
        take_event(arrays, event, k);
        ++l;
      }
    }
  }
  group_delay[0] = group_delay[1];
}
