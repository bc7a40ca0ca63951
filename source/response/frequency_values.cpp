// Per-point magnitude. Division follows IEEE 754: a zero denominator gives
// an infinity or NaN, which is passed on.
#include "response/frequency_values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double largest_exponent = 4096.0;

} // namespace

void coefficient_magnitude(std::span<const complex_value> numerator_values,
                           std::span<const complex_value> denominator_values,
                           std::span<double> magnitude) {
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    magnitude[i] = complex_modulus(numerator_values[i]) / complex_modulus(denominator_values[i]);
  }
}

void zero_pole_magnitude(double gain, std::span<const complex_value> zero_product,
                         std::span<const complex_value> pole_product,
                         std::span<const double> ratio_exponents, std::span<double> magnitude) {
  // gain = gain_mantissa * 2^gain_exponent, the mantissa between 0.5 and 1.
  int gain_exponent = 0;
  const double gain_mantissa = std::isfinite(gain) ? std::frexp(gain, &gain_exponent) : gain;
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    const double ratio = complex_modulus(zero_product[i]) / complex_modulus(pole_product[i]);
    // Beyond this the result is 0 or an infinity whatever the mantissas.
    const double exponent =
        std::clamp(ratio_exponents[i] + gain_exponent, -largest_exponent, largest_exponent);
    magnitude[i] = std::ldexp(gain_mantissa * ratio, static_cast<int>(exponent));
  }
}
