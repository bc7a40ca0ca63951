// The instance's filter evaluated on the frequency grid, in whichever form
// it holds it: numerator and denominator values in coefficient form, zero
// and pole products in zero-pole form. The coefficient form is evaluated on
// the grid of w.size() points (w holds that grid).
#pragma once

#include "host/sorvane.h"
#include "response/complex.h"

#include <span>

// In zero-pole form the zero and pole products are given as mantissas whose
// ratio, times 2^ratio_exponents[i], is the ratio of the products, so that
// no finite roots overflow them; in coefficient form ratio_exponents is
// left alone. Returns false, with nothing evaluated, when the host
// allocator cannot give the working storage.
bool sorvane_frequency_response(const t_sorvane *x, std::span<const double> w,
                                std::span<complex_value> numerator_values,
                                std::span<complex_value> denominator_values,
                                std::span<double> ratio_exponents);

// The phase group (outlets 3, 2 and 1) and the magnitude (outlet 0) from
// values already evaluated on the grid; w holds the grid and pi after it.
void sorvane_phase_from_values(t_sorvane *x, std::span<const double> w,
                               std::span<const complex_value> numerator_values,
                               std::span<const complex_value> denominator_values);
void sorvane_magnitude_from_values(t_sorvane *x, std::span<const complex_value> numerator_values,
                                   std::span<const complex_value> denominator_values,
                                   std::span<const double> ratio_exponents);
