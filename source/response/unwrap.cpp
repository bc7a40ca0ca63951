// Phase unwrapping passes, phase delay and group delay. A correction moves
// the whole remainder of the array at once, element by element, so that an
// element reached by several corrections receives them one after another;
// each pass looks for the next jump ahead of the elements it fills.
#include "response/unwrap.h"

#include "response/grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

void shift_from(std::span<double> phi, std::size_t first, double step) {
  for (std::size_t j = first; j < phi.size(); ++j) {
    phi[j] += step;
  }
}

// d > threshold or d < -threshold (neither for NaN), threshold positive.
bool is_jump(double d, double threshold) { return std::fabs(d) > threshold; }

// Differences looked at together, with no branch between them.
constexpr std::size_t jump_block = 8;

// The first l >= from whose difference to element l - 1 is beyond the
// threshold, or phi.size(). A block of differences at a time, as the
// arrays rarely jump.
std::size_t next_jump(std::span<const double> phi, std::size_t from, double threshold) {
  std::size_t l = from;
  for (; l + jump_block <= phi.size(); l += jump_block) {
    bool jump = false;
    for (std::size_t k = l; k < l + jump_block; ++k) {
      jump |= is_jump(phi[k] - phi[k - 1], threshold);
    }
    if (jump) {
      break;
    }
  }
  for (; l < phi.size(); ++l) {
    if (is_jump(phi[l] - phi[l - 1], threshold)) {
      return l;
    }
  }
  return phi.size();
}

// One pass from element 1 on: between jumps, fill(first, last) for the
// elements that stay; at a jump l, the correction of at most one step by
// the difference to element l - 1 as it stands, then fill(l, l + 1).
template <typename Fill>
void correct_jumps(std::span<double> phi, double threshold, double step, Fill fill) {
  std::size_t l = 1;
  while (l < phi.size()) {
    const std::size_t jump = next_jump(phi, l, threshold);
    fill(l, jump);
    if (jump == phi.size()) {
      return;
    }
    shift_from(phi, jump, phi[jump] - phi[jump - 1] > threshold ? -step : step);
    fill(jump, jump + 1);
    l = jump + 1;
  }
}

} // namespace

void unwrap_whole_turns(std::span<double> phi, std::span<double> phase_response) {
  if (phi.empty()) {
    return;
  }
  phase_response[0] = phi[0];
  correct_jumps(phi, grid_pi, grid_two_pi, [&](std::size_t first, std::size_t last) {
    std::copy(phi.begin() + static_cast<std::ptrdiff_t>(first),
              phi.begin() + static_cast<std::ptrdiff_t>(last),
              phase_response.begin() + static_cast<std::ptrdiff_t>(first));
  });
}

void unwrap_half_turns(std::span<double> phi, std::span<const double> w,
                       std::span<double> phase_delay) {
  const std::size_t n = phi.size();
  if (n == 1) {
    phase_delay[0] = 0.0;
    return;
  }
  if (n == 0) {
    return;
  }
  phase_delay[0] = -(phi[1] / w[1]);
  correct_jumps(phi, grid_half_pi, grid_pi, [&](std::size_t first, std::size_t last) {
    for (std::size_t m = first; m < last; ++m) {
      phase_delay[m] = -(phi[m] / w[m]);
    }
  });
}

void group_delay(std::span<const double> phi, std::span<const double> w, std::span<double> delay) {
  const std::size_t n = phi.size();
  if (n < 2) {
    if (n == 1) {
      delay[0] = 0.0;
    }
    return;
  }
  for (std::size_t q = 1; q < n; ++q) {
    delay[q] = (-1.0 / (w[q] - w[q - 1])) * (phi[q] - phi[q - 1]);
  }
  delay[0] = delay[1];
}
