// The raw phase of the coefficient and zero-pole forms, many points at a
// time: phi[i] = atan2(B_i) - atan2(A_i). Where the build has SLEEF and the
// processor AVX2, four points go through SLEEF's vector atan2 (within one
// unit in the last place, as the C library's); elsewhere the C library's
// atan2 runs point by point.
#pragma once

#include "response/complex.h"

#include <span>

void phase_angles(std::span<const complex_value> numerator_values,
                  std::span<const complex_value> denominator_values, std::span<double> phi);
