// The plain-double peer's six lists: the frequency half, the phase
// unwrapped by whole turns where a step exceeds half a turn, the phase
// delay -phase / w (its first point the second's), the time half.
#include "plain_peer.h"

#include <numbers>

namespace {

plain_lists sized(int32_t n) {
  const auto count = static_cast<std::size_t>(n);
  plain_lists out;
  for (auto *list :
       {&out.magnitude, &out.phase, &out.phase_delay, &out.group_delay, &out.impulse, &out.step}) {
    list->resize(count);
  }
  return out;
}

void unwrap_and_delay(int32_t n, plain_lists &out) {
  constexpr double turn = 2.0 * std::numbers::pi;
  double offset = 0.0;
  double previous = out.phase[0];
  for (int32_t i = 1; i < n; ++i) {
    const double raw = out.phase[i];
    const double step = raw - previous;
    offset += step > std::numbers::pi ? -turn : (step < -std::numbers::pi ? turn : 0.0);
    previous = raw;
    out.phase[i] = raw + offset;
    out.phase_delay[i] = -out.phase[i] / (std::numbers::pi * i / n);
  }
  out.phase_delay[0] = n > 1 ? out.phase_delay[1] : 0.0;
}

// The coefficients of the product of (1 - r z^-1) over the roots.
std::vector<double> expanded(std::span<const std::complex<double>> roots, double gain) {
  std::vector<std::complex<double>> c(roots.size() + 1);
  c[0] = 1.0;
  for (std::size_t k = 0; k < roots.size(); ++k) {
    for (std::size_t j = k + 1; j > 0; --j) {
      c[j] -= roots[k] * c[j - 1];
    }
  }
  std::vector<double> real(c.size());
  for (std::size_t j = 0; j < c.size(); ++j) {
    real[j] = c[j].real() * gain;
  }
  return real;
}

} // namespace

plain_lists plain_from_coefficients(std::span<const double> b, std::span<const double> a,
                                    int32_t n) {
  plain_lists out = sized(n);
  plain_coefficient_frequency(b, a, n, out);
  unwrap_and_delay(n, out);
  plain_step_and_impulse(b, a, out);
  return out;
}

plain_lists plain_from_roots(std::span<const std::complex<double>> zeroes,
                             std::span<const std::complex<double>> poles, double gain, int32_t n) {
  plain_lists out = sized(n);
  plain_root_frequency(zeroes, poles, gain, n, out);
  unwrap_and_delay(n, out);
  plain_step_and_impulse(expanded(zeroes, gain), expanded(poles, 1.0), out);
  return out;
}
