// The raw phase of the coefficient and zero-pole forms, many points at a
// time: phi[i] = atan2(B_i) - atan2(A_i), formed with the project's own
// atan2 (phase_angles_kernels.h: within about one unit in the last place,
// the IEEE special values) as one angle of B_i conj(A_i) with its branch
// where the parts allow it, so that every build and every kernel of the
// table gives the same bits.
#pragma once

#include "response/complex.h"

#include <span>

// phi[i] = arg numerator_values[i] - arg denominator_values[i], for every i
// of phi (the value spans at least as long), between -2pi and 2pi, within
// two units in the last place of 2pi.
void phase_angles(std::span<const complex_value> numerator_values,
                  std::span<const complex_value> denominator_values, std::span<double> phi);

// The angle of the point (x, y), between -pi and pi, as phase_angles forms
// it.
double phase_atan2(double y, double x);
