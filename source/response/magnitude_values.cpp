// Per-point magnitude, the coefficient form's through the kernel table,
// alone or in one pass with the raw phase.
// Division follows IEEE 754: a zero denominator gives an infinity or NaN,
// which is passed on.
#include "response/magnitude_values.h"

#include "response/grid_kernels.h"
#include "response/phase_angles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr double largest_exponent = 4096.0;

// value * 2^exponent, rounded once: a product by the power itself where it
// is a normal double, ldexp beyond.
double times_power_of_two(double value, double exponent) {
  if (exponent >= -1022.0 && exponent <= 1023.0) {
    const auto biased = static_cast<uint64_t>(static_cast<int64_t>(exponent) + 1023);
    return value * std::bit_cast<double>(biased << 52);
  }
  return std::ldexp(value, static_cast<int>(exponent));
}

// The same with the exponent brought into -largest_exponent ...
// largest_exponent, beyond which the result is 0 or an infinity whatever
// the value.
double clamped_times_power_of_two(double value, double exponent) {
  return times_power_of_two(value, std::clamp(exponent, -largest_exponent, largest_exponent));
}

// One point of the coefficient form's magnitude, for the kernels' points
// whose moduli need scaling.
double point_magnitude(const complex_value &numerator, const complex_value &denominator,
                       double factor) {
  return complex_modulus(numerator) / complex_modulus(denominator) * factor;
}

// magnitude[i] = (|b[i]| / |a[i]|) * factor through the kernel table.
void magnitude_ratios(std::span<const complex_value> b, std::span<const complex_value> a,
                      double factor, std::span<double> magnitude) {
  grid_kernels_run_unpadded(static_cast<int32_t>(magnitude.size()),
                            [&](const grid_kernels &kernels, int32_t first, int32_t points) {
                              kernels.coefficient_magnitude(b.data() + first, a.data() + first,
                                                            factor, magnitude.data() + first,
                                                            points, point_magnitude);
                            });
}

} // namespace

void coefficient_magnitude(std::span<const complex_value> numerator_values,
                           std::span<const complex_value> denominator_values, int32_t exponent,
                           std::span<double> magnitude) {
  // 2^exponent as one factor where it is a normal double: the product is
  // then rounded once, as ldexp rounds it.
  if (exponent >= -1022 && exponent <= 1023) {
    magnitude_ratios(numerator_values, denominator_values, std::ldexp(1.0, exponent), magnitude);
    return;
  }
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    const double ratio =
        complex_modulus(numerator_values[i]) / complex_modulus(denominator_values[i]);
    magnitude[i] = std::ldexp(ratio, exponent);
  }
}

void coefficient_phase_and_magnitude(std::span<const complex_value> numerator_values,
                                     std::span<const complex_value> denominator_values,
                                     int32_t exponent, std::span<double> phi,
                                     std::span<double> magnitude) {
  if (exponent < -1022 || exponent > 1023) {
    phase_angles(numerator_values, denominator_values, phi);
    coefficient_magnitude(numerator_values, denominator_values, exponent, magnitude);
    return;
  }
  const double factor = std::ldexp(1.0, exponent);
  grid_kernels_run_unpadded(static_cast<int32_t>(magnitude.size()),
                            [&](const grid_kernels &kernels, int32_t first, int32_t points) {
                              kernels.raw_phase_and_magnitude(
                                  numerator_values.data() + first,
                                  denominator_values.data() + first, factor, phi.data() + first,
                                  magnitude.data() + first, points, point_magnitude);
                            });
}

void zero_pole_magnitude(double gain, std::span<const complex_value> zero_product,
                         std::span<const complex_value> pole_product,
                         std::span<const double> ratio_exponents, std::span<double> magnitude) {
  // gain = gain_mantissa * 2^gain_exponent, the mantissa between 0.5 and 1.
  int gain_exponent = 0;
  const double gain_mantissa = std::isfinite(gain) ? std::frexp(gain, &gain_exponent) : gain;
  // The ratios of the moduli times the gain's mantissa, then each point's
  // power of two, through the kernel table.
  grid_kernels_run_unpadded(static_cast<int32_t>(magnitude.size()),
                            [&](const grid_kernels &kernels, int32_t first, int32_t points) {
                              kernels.zero_pole_magnitude(
                                  zero_product.data() + first, pole_product.data() + first,
                                  gain_mantissa, ratio_exponents.data() + first,
                                  static_cast<double>(gain_exponent), magnitude.data() + first,
                                  points, point_magnitude, clamped_times_power_of_two);
                            });
}
