// What a draskel box writes for one design: the zero-pole form in the layout
// that a sorvane box reads (as many zeroes as poles), the coefficient form,
// the cascade of sections and the descriptive keys. Plain functions over the
// design library's value types, no host types.
#pragma once

#include "design/biquad_sections.h"
#include "design/coefficient_expansion.h"
#include "design/iir_design.h"

#include <span>
#include <string>
#include <vector>

struct designed_filter {
  // Whether the zero-pole form holds the filter. It cannot when the filter
  // has more poles than finite zeroes (a net delay: an FIR whose first tap
  // is 0, a section whose b0 is 0), because a sorvane box uses as many
  // zeroes as poles; the dictionary then carries the coefficient form only.
  bool has_zero_pole = false;
  zpk_design zero_pole;
  // Ascending powers of z^-1, numerator.size() == denominator.size(); with
  // the zero-pole form both have zero_pole.poles.size() + 1 values.
  coefficient_design coefficients;
  // First to last, the gain in the first.
  std::vector<biquad_section> sections;
  std::string response; // lowpass, highpass, bandpass, bandstop, or custom
  std::string topology; // butterworth, chebyshev1, chebyshev2, fir, or sections
  double ripple = 0;    // passband ripple (chebyshev1), stopband attenuation (chebyshev2), else 0
};

// The name of a response as the messages and the dictionary write it.
const char *response_name(filter_response response);

// The IIR design of a valid request (iir_request_problem empty): zeroes,
// poles and gain of design_iir, coefficients expanded from them, sections
// by zpk_to_sections. Throws std::bad_alloc.
designed_filter design_iir_filter(const iir_request &request);

// An FIR filter from its taps (at least one): the numerator is the taps as
// given, the denominator 1 followed by zeros; when the first tap is not 0
// the zero-pole form is the first tap as gain, the roots of the taps as
// zeroes and as many poles at the origin. The sections are those of the
// taps without their leading zero taps, followed by one delay section for
// every two leading zero taps and one of a single sample for an odd one
// left. Throws std::bad_alloc.
designed_filter design_fir_filter(std::span<const double> taps, filter_response response);

// A cascade as given (a0 == 1 in every section; at least one section): the
// sections themselves, coefficients as the products of theirs, zeroes and
// poles by sections_to_zpk unless a section's b0 is 0. Throws
// std::bad_alloc.
designed_filter design_cascade_filter(std::span<const biquad_section> sections);
