// Polynomial expansion of complex roots: the numerical heart of the
// zero-pole-gain model, free of host types.
#pragma once

#include "response/complex.h"

#include <span>
#include <vector>

// Overwrites coefficients with the n + 1 coefficients of the product of
// (z - r_j) over the n roots, highest power first: c[0] is always (1, 0).
// The roots are taken in their stored order. Throws std::bad_alloc when the
// coefficients cannot grow.
void poly_from_roots(std::span<const complex_value> roots,
                     std::vector<complex_value> &coefficients);
