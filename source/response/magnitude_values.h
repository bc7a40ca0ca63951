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

// The raw phase as phase_angles gives it into phi and the magnitude as
// coefficient_magnitude gives it into magnitude, the two formed in one pass
// where 2^exponent is a normal double.
void coefficient_phase_and_magnitude(std::span<const complex_value> numerator_values,
                                     std::span<const complex_value> denominator_values,
                                     int32_t exponent, std::span<double> phi,
                                     std::span<double> magnitude);

// gain * |Z| / |P| at every point, the products given as mantissas whose
// ratio is scaled by 2^ratio_exponents[i]; the gain keeps its sign. Formed
// without overflow or underflow on the way: only a result beyond the range
// of doubles is an infinity or a subnormal. Zero, infinite and NaN moduli
// and gains give what (gain / |P|) * |Z| gives.
void zero_pole_magnitude(double gain, std::span<const complex_value> zero_product,
                         std::span<const complex_value> pole_product,
                         std::span<const double> ratio_exponents, std::span<double> magnitude);
