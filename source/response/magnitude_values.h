// Magnitude from the evaluated numerator and denominator values
// (coefficient sums, or zero and pole products).
#pragma once

#include "response/complex.h"

#include <cstdint>
#include <span>

// (|B| / |A|) * 2^exponent at every point, for values scaled by powers of
// two as the grid evaluation gives them.
void coefficient_magnitude(std::span<const complex_value> numerator_values,
                           std::span<const complex_value> denominator_values, int32_t exponent,
                           std::span<double> magnitude);

// (gain / |P|) * |Z| at every point; the gain keeps its sign.
void zero_pole_magnitude(double gain, std::span<const complex_value> zero_product,
                         std::span<const complex_value> pole_product, std::span<double> magnitude);
