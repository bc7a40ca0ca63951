// FIR filter design by the window method: the taps of
// scipy.signal.firwin(taps, edges, window=..., pass_zero=..., scale=True)
// with fs = 2, i.e. edges given as fractions of half the sample rate.
#pragma once

#include "design/filter_response.h"
#include "design/windows.h"

#include <string>
#include <vector>

// edges[0] is the cutoff of a lowpass or highpass; bandpass and bandstop use
// edges[0] < edges[1]. window.symmetry must be symmetric (firwin's window;
// a periodic one would break the linear phase).
struct fir_request {
  filter_response response;
  int taps;
  window_shape window;
  double edges[2];
};

inline constexpr int fir_taps_limit = 32767;

// Empty when the request is valid, else a short English description of the
// first problem found: taps outside 1..fir_taps_limit; highpass or bandstop
// with an even tap count (the response must pass half the sample rate,
// where an even-length symmetric filter has a zero); an edge outside (0, 1),
// not finite, or edges not rising; a window problem (window_problem) or
// a periodic window; a window that leaves no gain at the centre of the
// first passband (e.g. Hann or Bartlett with 2 taps, which are all zeros),
// so that the taps cannot be scaled (SciPy divides by zero there). Throws
// std::bad_alloc (the last check designs the taps).
std::string fir_request_problem(const fir_request &request);

// The request.taps coefficients h[0..taps-1], symmetric to rounding (as
// SciPy's), scaled to unit gain at the centre of the first passband: 0 for
// lowpass and bandstop, 1 (half the sample rate) for highpass,
// (edges[0] + edges[1]) / 2 for bandpass.
// Precondition: fir_request_problem(request) is empty. Within 4e-16 of
// SciPy's taps for the tap counts tested (1 to 51), as both sum the same
// ideal responses in the same order. Throws std::bad_alloc.
std::vector<double> design_fir(const fir_request &request);
