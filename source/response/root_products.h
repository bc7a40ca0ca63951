// The zero and pole products of the zero-pole form on the grid, many points
// at a time: the same values, bit for bit, as the textbook products formed
// point by point.
#pragma once

#include "response/complex.h"

#include <cstddef>
#include <span>

// values[i] = product over the first count roots r_k, in stored order from
// (1, 0), of (e^{j w[i]} - r_k), with cos and sin of w[i] from
// unit_circle_values; roots holds real and imaginary parts interleaved, and
// count is at most roots.size() / 2.
void grid_root_products(std::span<const double> roots, std::size_t count, std::span<const double> w,
                        std::span<complex_value> values);
