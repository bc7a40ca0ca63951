// Window functions for spectral analysis and FIR design: the values of
// scipy.signal.get_window for the rectangular (boxcar), Bartlett, Hann,
// Hamming, Blackman and Kaiser windows, symmetric or periodic.
#pragma once

#include <span>
#include <string>

enum class window_kind { rectangular, bartlett, hann, hamming, blackman, kaiser };

// symmetric: w[n] == w[M-1-n] (to rounding, as SciPy's), for filter design
// (get_window(..., fftbins=False)).
// periodic: the first M points of the symmetric window of length M + 1, for
// spectral analysis (get_window(..., fftbins=True)).
enum class window_symmetry { symmetric, periodic };

// kaiser_beta is read for window_kind::kaiser only; it must be finite and
// >= 0 there (0 gives the rectangular window).
struct window_shape {
  window_kind kind;
  double kaiser_beta = 0;
  window_symmetry symmetry = window_symmetry::symmetric;
};

// Empty when the window can be filled, else a short English description of
// the problem (a Kaiser beta that is negative or not finite).
std::string window_problem(const window_shape &window);

// Writes the window of length M = out.size() into out (M == 0 writes
// nothing, M == 1 writes 1). Precondition: window_problem(window) is
// empty. The cosine windows follow SciPy's sum of cosines over
// linspace(-pi, pi, M), Bartlett is 2n/(M-1) up to the middle and
// 2 - 2n/(M-1) after it, both as numpy rounds them. Kaiser is
// I0(beta sqrt(1 - (2n/(M-1) - 1)^2)) / I0(beta), within 4 eps relative of
// that ratio at the rounded argument (measured for beta up to 700; SciPy is
// within about 2), and finite for every finite beta (SciPy overflows to NaN
// above beta ~ 700). Throws std::bad_alloc for a periodic window whose work
// array cannot be allocated.
void fill_window(const window_shape &window, std::span<double> out);
