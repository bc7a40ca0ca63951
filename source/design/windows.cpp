// Window values, computed as SciPy's scipy.signal.windows computes them so
// that they agree to the last few bits.
#include "design/windows.h"

#include "response/double_double.h"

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

// The power series of I0 (not scaled) for 0 <= x <= series_limit,
//   sum_k (x^2/4)^k / (k!)^2,
// its terms and sum carried in double-double and rounded once: within an
// ulp. Positive terms, no cancellation; at most some 60 of them.
constexpr double series_limit = 25;

double bessel_i0_series(double x) {
  double_double<double> q = two_prod(x, x);
  q = {q.hi / 4, q.lo / 4};
  double_double<double> term{1.0, 0.0};
  double_double<double> sum{1.0, 0.0};
  for (int k = 1; term.hi > sum.hi * 1e-18; ++k) {
    term = dd_div(dd_mul(term, q), static_cast<double>(k) * static_cast<double>(k));
    sum = dd_add(sum, term);
  }
  return sum.hi + sum.lo;
}

// sqrt(2 pi x) e^-x I0(x) for x > series_limit by its asymptotic series
//   sum_k ((2k-1)!!)^2 / (k! (8x)^k),
// whose terms fall below 1e-21 there before they start to grow.
double asymptotic_sum(double x) {
  double term = 1;
  double sum = 1;
  for (int k = 1; term > sum * 1e-18; ++k) {
    const double odd = 2.0 * k - 1;
    term *= odd * odd / (8 * x * k);
    sum += term;
  }
  return sum;
}

// I0(x) / I0(beta), x = beta r, r = sqrt(1 - ((n - alpha) / alpha)^2) in
// [0, 1]. Up to series_limit, the ratio of the series; above it, the
// asymptotic form with its common factors cancelled,
//   I0(x) / I0(beta) = sqrt(beta / x) e^{x - beta} S(x) / S(beta),
// which stays finite for any finite beta (e^{x - beta} only underflows).
void fill_kaiser(double beta, std::span<double> out) {
  const double alpha = static_cast<double>(out.size() - 1) / 2.0;
  const bool small = beta <= series_limit;
  const double denominator = small ? bessel_i0_series(beta) : asymptotic_sum(beta);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double u = (static_cast<double>(i) - alpha) / alpha;
    const double x = beta * std::sqrt(1 - u * u);
    if (small) {
      out[i] = bessel_i0_series(x) / denominator;
    } else if (x > series_limit) {
      // x - beta == d.hi + d.lo exactly; e^{d.lo} = 1 + d.lo to the last bit.
      const double_double<double> d = two_sum(x, -beta);
      out[i] = asymptotic_sum(x) / denominator * std::sqrt(beta / x) * std::exp(d.hi) * (1 + d.lo);
    } else {
      out[i] = bessel_i0_series(x) * std::exp(-beta) /
               (denominator / std::sqrt(2 * std::numbers::pi * beta));
    }
  }
}

// The symmetric window of length out.size() >= 2.
void fill_symmetric(const window_shape &window, std::span<double> out) {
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

std::string window_problem(const window_shape &window) {
  if (window.kind == window_kind::kaiser &&
      !(std::isfinite(window.kaiser_beta) && window.kaiser_beta >= 0)) {
    return "the Kaiser window's beta must be a finite number >= 0";
  }
  return {};
}

void fill_window(const window_shape &window, std::span<double> out) {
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
