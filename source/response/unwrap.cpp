// Phase unwrapping passes, phase delay and group delay. A correction moves
// the whole remainder of the array at once, element by element, so that an
// element reached by several corrections receives them one after another.
#include "response/unwrap.h"

#include "response/grid.h"

#include <cstddef>

namespace {

void shift_from(std::span<double> phi, std::size_t first, double step) {
  for (std::size_t j = first; j < phi.size(); ++j) {
    phi[j] += step;
  }
}

// One correction of at most one step at element l, by the difference to
// element l - 1 as it stands.
void correct_point(std::span<double> phi, std::size_t l, double threshold, double step) {
  const double d = phi[l] - phi[l - 1];
  if (d > threshold) {
    shift_from(phi, l, -step);
  } else if (d < -threshold) {
    shift_from(phi, l, step);
  }
}

} // namespace

void unwrap_whole_turns(std::span<double> phi, std::span<double> phase_response) {
  for (std::size_t l = 0; l < phi.size(); ++l) {
    if (l >= 1) {
      correct_point(phi, l, grid_pi, grid_two_pi);
    }
    phase_response[l] = phi[l];
  }
}

void unwrap_half_turns(std::span<double> phi, std::span<const double> w,
                       std::span<double> phase_delay) {
  const std::size_t n = phi.size();
  if (n == 1) {
    phase_delay[0] = 0.0;
    return;
  }
  for (std::size_t m = 0; m < n; ++m) {
    if (m == 0) {
      phase_delay[0] = -(phi[1] / w[1]);
      continue;
    }
    correct_point(phi, m, grid_half_pi, grid_pi);
    phase_delay[m] = -(phi[m] / w[m]);
  }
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
