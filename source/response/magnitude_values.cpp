// Per-point magnitude. Division follows IEEE 754: a zero denominator gives
// an infinity or NaN, which is passed on.
#include "response/magnitude_values.h"

#include <cmath>
#include <cstddef>

void coefficient_magnitude(std::span<const complex_value> numerator_values,
                           std::span<const complex_value> denominator_values, int32_t exponent,
                           std::span<double> magnitude) {
  // 2^exponent as one factor where it is a normal double: the product is
  // then rounded once, as ldexp rounds it.
  const bool one_factor = exponent >= -1022 && exponent <= 1023;
  const double factor = one_factor ? std::ldexp(1.0, exponent) : 1.0;
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    const double ratio =
        complex_modulus(numerator_values[i]) / complex_modulus(denominator_values[i]);
    magnitude[i] = one_factor ? ratio * factor : std::ldexp(ratio, exponent);
  }
}

void zero_pole_magnitude(double gain, std::span<const complex_value> zero_product,
                         std::span<const complex_value> pole_product, std::span<double> magnitude) {
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    magnitude[i] = (gain / complex_modulus(pole_product[i])) * complex_modulus(zero_product[i]);
  }
}
