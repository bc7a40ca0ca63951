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
  // Whether the dictionary carries the zero-pole form, which a sorvane box
  // then uses for magnitude and phase. Only where that gives the filter
  // exactly; else the coefficient form alone, which the box evaluates as
  // it stands:
  // - an FIR: the roots of its taps are eigenvalues, with errors that the
  //   stopband's small values magnify (6e-8 of the value in a 101-tap
  //   Kaiser lowpass, the whole value where a first tap near 0 puts a root
  //   near 1e15), while its taps are exact;
  // - a negative gain: the box multiplies its magnitudes by the gain as it
  //   is, so they would come out negated;
  // - more poles than finite zeroes (a section whose b0 is 0): the box uses
  //   as many zeroes as poles, so the delay would be lost.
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
// poles and gain of design_iir (not written should the gain be negative),
// coefficients expanded from them, sections by zpk_to_sections. Throws
// std::bad_alloc.
designed_filter design_iir_filter(const iir_request &request);

// An FIR filter from its taps (at least one): the numerator is the taps as
// given, the denominator 1 followed by zeros (its poles at the origin, as
// many values as the numerator), no zero-pole form. The sections come from
// the roots of the taps without their leading taps that are 0 or within
// rounding of it (below 2^-52 of the largest; the first other tap as gain,
// as many poles at the origin), followed by one delay section for every two
// leading taps left out and one of a single sample for an odd one left.
// Throws std::bad_alloc.
designed_filter design_fir_filter(std::span<const double> taps, filter_response response);

// A cascade as given (a0 == 1 in every section; at least one section): the
// sections themselves, coefficients as the products of theirs, zeroes and
// poles by sections_to_zpk unless a section's b0 is 0 or the gain is
// negative. Throws std::bad_alloc.
designed_filter design_cascade_filter(std::span<const biquad_section> sections);
