// Window values, computed as SciPy's scipy.signal.windows computes them so
// that they agree to the last few bits.
#include "design/windows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// sum_k a[k] cos(k t) over t = linspace(-pi, pi, M), M >= 2, in the order
// numpy evaluates it (general_cosine).
template <std::size_t count>
void fill_cosine_sum(const std::array<double, count> &a, std::span<double> out) {
  const std::size_t m = out.size();
  const double step = (2 * std::numbers::pi) / static_cast<double>(m - 1);
  for (std::size_t i = 0; i < m; ++i) {
    const double t =
        i + 1 == m ? std::numbers::pi : static_cast<double>(i) * step - std::numbers::pi;
    double w = 0;
    for (std::size_t k = 0; k < count; ++k) {
      w += a[k] * std::cos(static_cast<double>(k) * t);
    }
    out[i] = w;
  }
}

void fill_bartlett(std::span<double> out) {
  const double last = static_cast<double>(out.size() - 1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double n = static_cast<double>(i);
    out[i] = n <= last / 2.0 ? 2.0 * n / last : 2.0 - 2.0 * n / last;
  }
}

// I0(beta r) / I0(beta) with r = sqrt(1 - ((n - alpha) / alpha)^2), as the
// ratio of the scaled functions times e^{beta (r - 1)}: no overflow for any
// finite beta.
void fill_kaiser(double beta, std::span<double> out) {
  const double alpha = static_cast<double>(out.size() - 1) / 2.0;
  const double denominator = scaled_bessel_i0(beta);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double u = (static_cast<double>(i) - alpha) / alpha;
    const double x = beta * std::sqrt(1 - u * u);
    out[i] = scaled_bessel_i0(x) / denominator * std::exp(x - beta);
  }
}

// The symmetric window of length out.size() >= 2.
void fill_symmetric(const window_spec &window, std::span<double> out) {
  switch (window.kind) {
  case window_kind::rectangular:
    std::fill(out.begin(), out.end(), 1.0);
    return;
  case window_kind::bartlett:
    fill_bartlett(out);
    return;
  case window_kind::hann:
    fill_cosine_sum(std::array{0.5, 1.0 - 0.5}, out);
    return;
  case window_kind::hamming:
    fill_cosine_sum(std::array{0.54, 1.0 - 0.54}, out);
    return;
  case window_kind::blackman:
    fill_cosine_sum(std::array{0.42, 0.50, 0.08}, out);
    return;
  case window_kind::kaiser:
    fill_kaiser(window.kaiser_beta, out);
    return;
  }
}

} // namespace

std::string window_spec_problem(const window_spec &window) {
  if (window.kind == window_kind::kaiser &&
      !(std::isfinite(window.kaiser_beta) && window.kaiser_beta >= 0)) {
    return "the Kaiser window's beta must be a finite number >= 0";
  }
  return {};
}

void fill_window(const window_spec &window, std::span<double> out) {
  if (out.size() <= 1) {
    std::fill(out.begin(), out.end(), 1.0);
    return;
  }
  if (window.symmetry == window_symmetry::symmetric) {
    fill_symmetric(window, out);
    return;
  }
  // The periodic window is the symmetric one of length M + 1 without its
  // last point.
  std::vector<double> longer(out.size() + 1);
  fill_symmetric(window, longer);
  std::copy(longer.begin(), longer.end() - 1, out.begin());
}

double scaled_bessel_i0(double x) {
  if (x <= 25) {
    // sum_k (x^2/4)^k / (k!)^2: positive terms, no cancellation.
    const double q = x * x / 4;
    double term = 1;
    double sum = 1;
    for (int k = 1; term > sum * 1e-17; ++k) {
      term *= q / (static_cast<double>(k) * static_cast<double>(k));
      sum += term;
    }
    return sum * std::exp(-x);
  }
  // e^-x I0(x) ~ (2 pi x)^-1/2 sum_k ((2k-1)!!)^2 / (k! (8x)^k); for x > 25
  // the terms fall below 1e-21 before they start to grow.
  double term = 1;
  double sum = 1;
  for (int k = 1; term > sum * 1e-17; ++k) {
    const double odd = 2.0 * k - 1;
    term *= odd * odd / (8 * x * k);
    sum += term;
  }
  return sum / std::sqrt(2 * std::numbers::pi * x);
}
