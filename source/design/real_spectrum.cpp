// The real spectra from the Hartley transform H of x: with X = rfft(x),
//   Re X[k] = (H[k] + H[N-k]) / 2,  Im X[k] = (H[N-k] - H[k]) / 2,
//   |X[k]|^2 = (H[k]^2 + H[N-k]^2) / 2,
// and the inverse is the Hartley transform of H[k] = Re X[k] - Im X[k],
// H[N-k] = Re X[k] + Im X[k], divided by N.
#include "design/real_spectrum.h"

#include "design/hartley.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Throws unless the sequence length is a power of two and the spectrum
// holds N/2 + 1 values.
void check_sizes(std::size_t sequence, std::size_t spectrum, const char *function) {
  if (!hartley_length_valid(sequence) || spectrum != sequence / 2 + 1) {
    throw std::invalid_argument(std::string(function) +
                                ": the sequence length must be a power of two N and the spectrum "
                                "must hold N/2 + 1 values");
  }
}

std::vector<double> hartley_of(std::span<const double> x) {
  std::vector<double> h(x.begin(), x.end());
  hartley_transform(h);
  return h;
}

} // namespace

void real_dft(std::span<const double> x, std::span<std::complex<double>> spectrum) {
  check_sizes(x.size(), spectrum.size(), "real_dft");
  const std::size_t n = x.size();
  const std::vector<double> h = hartley_of(x);
  spectrum[0] = {h[0], 0.0};
  for (std::size_t k = 1; k <= n / 2; ++k) {
    const double a = h[k];
    const double b = h[n - k];
    spectrum[k] = {(a + b) / 2, (b - a) / 2};
  }
}

void inverse_real_dft(std::span<const std::complex<double>> spectrum, std::span<double> x) {
  check_sizes(x.size(), spectrum.size(), "inverse_real_dft");
  const std::size_t n = x.size();
  x[0] = spectrum[0].real();
  for (std::size_t k = 1; 2 * k < n; ++k) {
    x[k] = spectrum[k].real() - spectrum[k].imag();
    x[n - k] = spectrum[k].real() + spectrum[k].imag();
  }
  if (n >= 2) {
    x[n / 2] = spectrum[n / 2].real();
  }
  hartley_transform(x);
  const double scale = 1.0 / static_cast<double>(n);
  for (double &value : x) {
    value *= scale;
  }
}

void power_spectrum(std::span<const double> x, std::span<double> power) {
  check_sizes(x.size(), power.size(), "power_spectrum");
  const std::size_t n = x.size();
  const std::vector<double> h = hartley_of(x);
  power[0] = h[0] * h[0];
  for (std::size_t k = 1; k <= n / 2; ++k) {
    const double a = h[k];
    const double b = h[n - k];
    power[k] = (a * a + b * b) / 2;
  }
}
