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
  const auto re_range = lane_magnitude_range(re, 0x1p-500, 0x1p500);
  const auto im_range = lane_magnitude_range(im, 0x1p-500, 0x1p500);
  return lane_and(lane_and(re_range.below, im_range.below),
                  lane_or(re_range.above, im_range.above));
}

// magnitude[i] = (|b[i]| / |a[i]|) * factor for i < count, count a multiple
// of the lane's width. A vector with a point out of range goes point by
// point through point_magnitude, the portable code's own formula, so that
// nothing of the modulus beyond the range is compiled here.
template <typename Lane>
void coefficient_magnitude_ratio(const complex_value *b, const complex_value *a, double factor,
                                 double *magnitude, int32_t count,
                                 double (*point_magnitude)(const complex_value &,
                                                           const complex_value &, double)) {
  using traits = lane_traits<Lane>;
  const Lane scale = traits::broadcast(factor);
  for (int32_t i = 0; i < count; i += traits::width) {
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
      continue;
    }
    const Lane ratio = lane_sqrt(b_re * b_re + b_im * b_im) / lane_sqrt(a_re * a_re + a_im * a_im);
    traits::store(magnitude + i, ratio * scale);
  }
}

} // namespace
