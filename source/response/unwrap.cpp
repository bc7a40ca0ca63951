// Phase unwrapping passes, phase delay and group delay, in whole counts of
// half turns added to the raw phase once (unwrap.h). The jump decisions are
// the literal ones: each difference is that of the two elements as they
// stand, here formed exactly enough from their raw phases and counts.
#include "response/unwrap.h"

#include "response/double_double.h"
#include "response/grid.h"

#include <cmath>
#include <cstddef>

namespace {

// pi - grid_pi, rounded: pi as grid_pi + pi_low to about 2^-107 relative.
constexpr double pi_low = 1.2246467991473532e-16;

// a + m pi, with a = a.hi + a.lo, rounded once: m grid_pi exactly by
// two_prod (|m| < 2^31 keeps it in range), m pi_low with an error below
// 2^-53 of itself, the sum of the high parts exact.
double add_half_turns(double_double<double> a, double m) {
  const double_double<double> p = two_prod(m, grid_pi);
  const double_double<double> s = two_sum(a.hi, p.hi);
  return s.hi + (s.lo + ((a.lo + p.lo) + m * pi_low));
}

// (phi[l] + m[l] pi) - (phi[l - 1] + m[l - 1] pi), rounded once.
double difference_as_they_stand(double phi, double before, double m, double m_before) {
  return add_half_turns(two_sum(phi, -before), m - m_before);
}

// d > threshold or d < -threshold (neither for NaN), threshold positive.
bool is_jump(double d, double threshold) { return std::fabs(d) > threshold; }

// The step of a jump d: -step above the threshold, +step below.
double jump_step(double d, double threshold, double step) { return d > threshold ? -step : step; }

} // namespace

double unwrap_turned_phase(double phi, double half_turns) {
  return half_turns == 0.0 ? phi : add_half_turns({phi, 0.0}, half_turns);
}

void unwrap_whole_turns(std::span<const double> phi, std::span<double> half_turns,
                        std::span<double> phase_response) {
  // Both elements carry the same turns when the difference is taken, so it
  // is the difference of their raw phases.
  double count = 0.0;
  for (std::size_t l = 0; l < phi.size(); ++l) {
    if (l > 0) {
      const double d = phi[l] - phi[l - 1];
      if (is_jump(d, grid_pi)) {
        count += jump_step(d, grid_pi, 2.0);
      }
    }
    half_turns[l] = count;
    phase_response[l] = unwrap_turned_phase(phi[l], count);
  }
}

void unwrap_half_turns(std::span<const double> phi, std::span<double> half_turns,
                       std::span<const double> w, std::span<double> phase_delay) {
  const std::size_t n = phi.size();
  if (n == 1) {
    phase_delay[0] = 0.0;
    return;
  }
  if (n == 0) {
    return;
  }
  phase_delay[0] = -(unwrap_turned_phase(phi[1], half_turns[1]) / w[1]);
  double shift = 0.0;
  for (std::size_t l = 1; l < n; ++l) {
    double m = half_turns[l] + shift;
    const double d = difference_as_they_stand(phi[l], phi[l - 1], m, half_turns[l - 1]);
    if (is_jump(d, grid_half_pi)) {
      const double step = jump_step(d, grid_half_pi, 1.0);
      shift += step;
      m += step;
    }
    half_turns[l] = m;
    phase_delay[l] = -(unwrap_turned_phase(phi[l], m) / w[l]);
  }
}

void group_delay(std::span<const double> phi, std::span<const double> half_turns,
                 std::span<const double> w, std::span<double> delay) {
  const std::size_t n = phi.size();
  if (n < 2) {
    if (n == 1) {
      delay[0] = 0.0;
    }
    return;
  }
  for (std::size_t q = 1; q < n; ++q) {
    delay[q] = (-1.0 / (w[q] - w[q - 1])) *
               difference_as_they_stand(phi[q], phi[q - 1], half_turns[q], half_turns[q - 1]);
  }
  delay[0] = delay[1];
}
