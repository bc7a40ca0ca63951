// The kernel text of the coefficient form's magnitude, |B| / |A| times a
// power of two, over a lane type (lanes.h). Square roots and divisions are
// correctly rounded on every lane type, so a vector gives the bits of the
// portable formula point by point.
#pragma once

#include "response/complex.h"
#include "response/lanes.h"

#include <cstdint>

namespace {

// Whether sqrt(re^2 + im^2) is the modulus as complex_modulus forms it: both
// parts below 2^500 and one above 2^-500, so that the squares neither
// overflow nor all underflow. NaN parts fail.
template <typename Lane> auto modulus_in_range(Lane re, Lane im) {
  const auto re_range = lane_magnitude_range(re, plain_range_low, plain_range_high);
  const auto im_range = lane_magnitude_range(im, plain_range_low, plain_range_high);
  return lane_and(lane_and(re_range.below, im_range.below),
                  lane_or(re_range.above, im_range.above));
}

// re^2 + im^2, the square of the modulus where modulus_in_range holds.
template <typename Lane> Lane squared_modulus(Lane re, Lane im) { return re * re + im * im; }

// (|b| / |a|) * scale from the squared moduli.
template <typename Lane> Lane magnitude_of_squares(Lane b_squared, Lane a_squared, Lane scale) {
  return (lane_sqrt(b_squared) / lane_sqrt(a_squared)) * scale;
}

// magnitude[j] = (|b[j]| / |a[j]|) * factor for the lane's width of points
// from i on, also returned. A vector with a point out of range goes point by
// point through point_magnitude, the portable code's own formula, so that
// nothing of the modulus beyond the range is compiled here.
template <typename Lane>
inline Lane magnitude_ratio_at(const complex_value *b, const complex_value *a, double factor,
                               double *magnitude, int32_t i,
                               double (*point_magnitude)(const complex_value &,
                                                         const complex_value &, double)) {
  using traits = lane_traits<Lane>;
  Lane b_re;
  Lane b_im;
  Lane a_re;
  Lane a_im;
  traits::load_pairs(reinterpret_cast<const double *>(b + i), b_re, b_im);
  traits::load_pairs(reinterpret_cast<const double *>(a + i), a_re, a_im);
  if (!lane_all(lane_and(modulus_in_range(b_re, b_im), modulus_in_range(a_re, a_im)))) {
    for (int32_t j = i; j < i + traits::width; ++j) {
      magnitude[j] = point_magnitude(b[j], a[j], factor);
    }
    return traits::load(magnitude + i);
  }
  const Lane ratio = magnitude_of_squares(squared_modulus(b_re, b_im), squared_modulus(a_re, a_im),
                                          traits::broadcast(factor));
  traits::store(magnitude + i, ratio);
  return ratio;
}

// magnitude[i] = (|b[i]| / |a[i]|) * factor for i < count, count a multiple
// of the lane's width.
template <typename Lane>
void coefficient_magnitude_ratio(const complex_value *b, const complex_value *a, double factor,
                                 double *magnitude, int32_t count,
                                 double (*point_magnitude)(const complex_value &,
                                                           const complex_value &, double)) {
  for (int32_t i = 0; i < count; i += lane_traits<Lane>::width) {
    magnitude_ratio_at<Lane>(b, a, factor, magnitude, i, point_magnitude);
  }
}

// The zero-pole form's magnitude: the ratio as above, then times
// 2^(exponents[i] + shift), by a product with the power where every lane's
// is a normal double (exact, or rounded once where the result is
// subnormal), and point by point through scaled_point otherwise.
template <typename Lane>
void zero_pole_magnitude_ratio(const complex_value *b, const complex_value *a, double factor,
                               const double *exponents, double shift, double *magnitude,
                               int32_t count,
                               double (*point_magnitude)(const complex_value &,
                                                         const complex_value &, double),
                               double (*scaled_point)(double value, double exponent)) {
  using traits = lane_traits<Lane>;
  const Lane lowest = traits::broadcast(-1022.0);
  const Lane highest = traits::broadcast(1023.0);
  for (int32_t i = 0; i < count; i += traits::width) {
    const Lane ratio = magnitude_ratio_at<Lane>(b, a, factor, magnitude, i, point_magnitude);
    const Lane exponent = traits::load(exponents + i) + traits::broadcast(shift);
    if (!lane_all(
            lane_and(lane_less_equal(lowest, exponent), lane_less_equal(exponent, highest)))) {
      for (int32_t j = i; j < i + traits::width; ++j) {
        magnitude[j] = scaled_point(magnitude[j], exponents[j] + shift);
      }
      continue;
    }
    traits::store(magnitude + i, ratio * lane_power_of_two(exponent));
  }
}

// The same magnitudes as coefficient_magnitude_ratio, as the companion of
// the raw phase (phase_angles_kernels.h): the squared moduli and whether
// the vector is in range while the phase's first pass has the parts, the
// square roots and the division in its second pass, beside the
// arctangents.
template <typename Lane, int32_t chunk> struct magnitude_companion {
  using traits = lane_traits<Lane>;
  const complex_value *b;
  const complex_value *a;
  double factor;
  double *magnitude;
  double (*point_magnitude)(const complex_value &, const complex_value &, double);
  alignas(32) double b_squared[chunk];
  alignas(32) double a_squared[chunk];
  bool in_range[chunk];

  void load(int32_t, int32_t j, Lane b_re, Lane b_im, Lane a_re, Lane a_im) {
    in_range[j] = lane_all(lane_and(modulus_in_range(b_re, b_im), modulus_in_range(a_re, a_im)));
    traits::store(b_squared + j, squared_modulus(b_re, b_im));
    traits::store(a_squared + j, squared_modulus(a_re, a_im));
  }

  void finish(int32_t i, int32_t j) {
    if (!in_range[j]) {
      for (int32_t k = i; k < i + traits::width; ++k) {
        magnitude[k] = point_magnitude(b[k], a[k], factor);
      }
      return;
    }
    traits::store(magnitude + i,
                  magnitude_of_squares(traits::load(b_squared + j), traits::load(a_squared + j),
                                       traits::broadcast(factor)));
  }
};

} // namespace
