// Expansion of a zero-pole-gain design into the coefficients of its
// difference equation, carried in double-double and rounded once.
#pragma once

#include "design/zpk_design.h"

// Ascending powers of z^-1.
struct coefficient_design {
  std::vector<double> numerator, denominator;
};

// gain * prod(1 - z_k z^-1) / prod(1 - p_k z^-1). Each product is carried
// in complex double-double (about 106 bits) and each coefficient rounded
// once to double at the end, the numerator's after its scaling by gain;
// the imaginary parts are dropped, which is exact when the complex roots
// come in conjugate pairs. numerator has zeroes.size() + 1 values,
// denominator poles.size() + 1 and denominator[0] == 1. A coefficient is
// then within half an ulp plus about n * 2^-104 of the sum of the absolute
// values of its terms: exact to the last bit except where the terms cancel
// by more than 2^50. Throws std::bad_alloc.
coefficient_design expand_design(const zpk_design &design);
