// Per-point magnitude. Division follows IEEE 754: a zero denominator gives
// an infinity or NaN, which is passed on.
#include "response/frequency_values.h"

#include <cstddef>

void coefficient_magnitude(std::span<const complex_value> numerator_values,
                           std::span<const complex_value> denominator_values,
                           std::span<double> magnitude) {
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    magnitude[i] = complex_modulus(numerator_values[i]) / complex_modulus(denominator_values[i]);
  }
}

void zero_pole_magnitude(double gain, std::span<const complex_value> zero_product,
                         std::span<const complex_value> pole_product, std::span<double> magnitude) {
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    magnitude[i] = (gain / complex_modulus(pole_product[i])) * complex_modulus(zero_product[i]);
  }
}
