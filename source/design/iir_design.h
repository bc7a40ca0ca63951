// Digital Butterworth and Chebyshev filters by order and edges, as
// scipy.signal.iirfilter designs them: the analog prototype, the edges
// pre-warped for the bilinear transform, the frequency transformation in s
// and the bilinear transform into z.
#pragma once

#include "design/zpk_design.h"

#include <string>

enum class iir_family { butterworth, chebyshev1, chebyshev2 };

// The highest order a request may ask for. A bandpass or bandstop design
// of order n has 2n zeroes and 2n poles.
inline constexpr int iir_order_limit = 64;

struct iir_request {
  iir_family family;
  filter_response response;
  int order; // 1..iir_order_limit
  // chebyshev1: passband ripple in dB; chebyshev2: stopband attenuation in
  // dB; both > 0. Ignored for butterworth.
  double decibels;
  // Edges as fractions of half the sample rate, 0 < e < 1. edges[0] alone
  // for lowpass and highpass; edges[0] < edges[1] for bandpass and bandstop
  // (edges[1] is ignored otherwise).
  double edges[2];
};

// The digital filter of scipy.signal.iirfilter(order, edges, rp, rs, btype,
// ftype, analog=False, output='zpk'): order poles for lowpass and highpass,
// 2 * order for bandpass and bandstop, as many zeroes (those at infinity in
// s land on z = -1). Precondition: iir_request_problem(request) is empty.
// Throws std::bad_alloc.
zpk_design design_iir(const iir_request &request);

// Empty when the request is valid, else a short English description of the
// first problem found: order outside 1..iir_order_limit, a non-finite edge
// or decibel value, an edge outside (0, 1), band edges not rising, decibels
// not above 0 or so small or large (Chebyshev only) that 10^(dB / 10) - 1
// rounds to 0 or overflows. Throws std::bad_alloc.
std::string iir_request_problem(const iir_request &request);
