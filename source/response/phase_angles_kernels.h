// The kernel text of the raw phase, phi = arg B - arg A, over a lane type
// (lanes.h): the project's own two-argument arctangent, so that the angles
// are the same bits on every build and on every lane type, whatever the
// platform's C library does, and one arctangent a point where the values
// allow it (raw_phase_angles below).
//
// atan2(y, x) is formed in four steps:
//  1. The smaller and the larger of |x| and |y| give a ratio t in [0, 1].
//     Both are first scaled by one power of two, the larger into
//     [2^-474, 2^425], so that the sums and the exact product remainders
//     below neither overflow nor underflow; the ratio does not change.
//  2. Below t = 1/2 the angle is atan(q) with q = small / large; from 1/2 on
//     it is pi/4 + atan(q) with q = (small - large) / (small + large), whose
//     numerator is exact (Sterbenz) and whose denominator is held as an
//     exact sum hi + lo. Either way |q| <= 1/2, and the rounding of q is
//     recovered exactly as delta = (numerator - q denominator) / denominator
//     from the product remainder (left out below |q| = 2^-400, where it is
//     far below the last place and the remainder could underflow).
//  3. atan(q + delta) = q + q^3 P(q^2) + delta (1 - q^2): P is a polynomial
//     of degree 12 in q^2, a Chebyshev fit of (atan(q) - q) / q^3 on
//     q^2 in [0, 1/4] (mpmath, error below 4e-18, well under a unit in the
//     last place of P), evaluated by Estrin's scheme. Its rounding errors
//     are scaled down by q^2 <= 1/4.
//  4. The octant of the whole circle: angle = m pi/4 + sigma atan(...), with
//     m in 0..4 and sigma = +-1 from the octant, pi/4 in two parts whose
//     high part has three spare bits so that m times it is exact, the sum
//     of m pi/4 and sigma q exact, and the small parts added before the one
//     final rounding. The sign of y goes on last.
// Error: the final rounding (half a unit in the last place) plus the
// roundings of the polynomial, the correction and the small parts, which
// the factor q^2 keeps to about a quarter of a unit; measured against
// high-precision references over half a million points, below 0.8 units.
// The IEEE special values come out of the same text: atan2(+-0, +0) = +-0,
// atan2(+-0, -0) = +-pi, the axes, the infinities (+-pi/4, +-3pi/4), and a
// NaN for a NaN argument (y's, quieted, where both are NaN).
#pragma once

#include "response/complex.h"
#include "response/double_double.h"
#include "response/lanes.h"

#include <cstdint>
#include <limits>

namespace {

inline constexpr double atan2_infinity = std::numeric_limits<double>::infinity();

// Coefficients of P, from the power 0 of q^2 up.
inline constexpr double atan_polynomial[13] = {
    -0x1.5555555555555p-2, 0x1.99999999998e1p-3, -0x1.2492492488296p-3, 0x1.c71c71c01b24cp-4,
    -0x1.745d16026efd7p-4, 0x1.3b138e6372dcap-4, -0x1.110ea50256abfp-4, 0x1.e1a7b2562efc5p-5,
    -0x1.ad44da04adea3p-5, 0x1.7b20b751c966ap-5, -0x1.37d750492dd9bp-5, 0x1.99b4e0c058248p-6,
    -0x1.2dfbaab9786efp-7};
// pi/4 = quarter_pi_high + quarter_pi_low to about 2^-107; the high part has
// 50 significant bits, so m * quarter_pi_high is exact for m <= 4.
inline constexpr double quarter_pi_high = 0.25 * pi_high;
inline constexpr double quarter_pi_low = 0.25 * pi_mid;

// Step 3: atan(q) - q = q^3 P(q^2) for s = q^2, |q| <= 1/2. P(s) by
// Estrin's scheme: pairs, then pairs of pairs, so that the chain of
// dependent operations is four steps long instead of twelve.
template <typename Lane> Lane atan_tail(Lane q, Lane s) {
  const auto c = [](int power) { return lane_traits<Lane>::broadcast(atan_polynomial[power]); };
  const Lane s2 = s * s;
  const Lane s4 = s2 * s2;
  const Lane p0_3 = (c(0) + c(1) * s) + (c(2) + c(3) * s) * s2;
  const Lane p4_7 = (c(4) + c(5) * s) + (c(6) + c(7) * s) * s2;
  const Lane p8_12 = ((c(8) + c(9) * s) + (c(10) + c(11) * s) * s2) + c(12) * s4;
  const Lane polynomial = (p0_3 + p4_7 * s4) + p8_12 * (s4 * s4);
  return q * s * polynomial;
}

// Step 4: angle = m pi/4 + sigma (q + tail) in the octant of (x, y), steep
// where |x| < |y| and upper where q was formed from one half on; the sign
// of y goes on last.
template <typename Lane, typename Mask>
Lane octant_angle(Lane y, Lane x, Mask steep, Mask upper, Lane q, Lane tail) {
  using traits = lane_traits<Lane>;
  const auto constant = [](double value) { return traits::broadcast(value); };
  const Lane one = constant(1.0);
  const Lane zero = constant(0.0);
  const auto left = lane_sign_bit(x);
  const Lane sigma = lane_select(lane_xor(steep, left), constant(-1.0), one);
  const Lane m = lane_select(steep, constant(2.0), lane_select(left, constant(4.0), zero)) +
                 sigma * lane_select(upper, one, zero);
  const double_double<Lane> high = two_sum(m * constant(quarter_pi_high), sigma * q);
  const Lane angle = high.hi + ((high.lo + m * constant(quarter_pi_low)) + sigma * tail);
  return lane_select(lane_sign_bit(y), -angle, angle);
}

template <typename Lane> Lane lane_atan2(Lane y, Lane x) {
  using traits = lane_traits<Lane>;
  const auto constant = [](double value) { return traits::broadcast(value); };
  const Lane one = constant(1.0);
  const Lane zero = constant(0.0);

  // Step 1: the first octant's ratio; two zeros or two infinities become
  // the ratio 0 or 1 that gives their IEEE angle.
  const Lane abs_x = lane_abs(x);
  const Lane abs_y = lane_abs(y);
  const auto steep = lane_less(abs_x, abs_y);
  Lane small = lane_select(steep, abs_x, abs_y);
  Lane large = lane_select(steep, abs_y, abs_x);
  const auto both_infinite = lane_equal(small, constant(atan2_infinity));
  small = lane_select(both_infinite, one, small);
  large = lane_select(lane_or(both_infinite, lane_equal(large, zero)), one, large);
  const Lane scale =
      lane_select(lane_less(constant(0x1p500), large), constant(0x1p-600),
                  lane_select(lane_less(large, constant(0x1p-500)), constant(0x1p600), one));
  const Lane n = small * scale;
  const Lane d = large * scale;

  // Step 2: q and the exact rounding error of the division that formed it.
  // Below one half, q divides the unscaled values, so that a ratio in the
  // subnormal range rounds once.
  const auto upper = lane_less_equal(d, n + n);
  const double_double<Lane> sum = two_sum(n, d);
  const Lane numerator = lane_select(upper, n - d, n);
  const Lane denominator = lane_select(upper, sum.hi, d);
  const Lane denominator_low = lane_select(upper, sum.lo, zero);
  const Lane q = lane_select(upper, numerator, small) / lane_select(upper, denominator, large);
  const double_double<Lane> product = two_prod(q, denominator);
  const Lane remainder = ((numerator - product.hi) - product.lo) - q * denominator_low;
  const Lane delta =
      lane_select(lane_less_equal(constant(0x1p-400), lane_abs(q)), remainder / denominator, zero);

  // Steps 3 and 4: atan(q + delta) - q, then the octant.
  const Lane s = q * q;
  const Lane tail = atan_tail(q, s) + delta * (one - s);
  const Lane signed_angle = octant_angle(y, x, steep, upper, q, tail);
  return lane_select(lane_is_nan(y), y + y, lane_select(lane_is_nan(x), x + x, signed_angle));
}

// The angle of (x, y) for finite x and y, not both zero, below 2^1002 in
// magnitude, to within the final rounding and about 2^-54 radians: the
// steps above without the scaling, the special values and the correction
// of q, whose rounding (at most 2^-54, as |q| <= 1/2) moves the angle by
// no more than that. For angles whose absolute error counts. In two parts,
// the quotient q and the angle from it, so that a caller can form many
// quotients before their polynomials.
template <typename Lane> auto finite_octant(Lane y, Lane x) {
  const Lane abs_x = lane_abs(x);
  const Lane abs_y = lane_abs(y);
  using mask = decltype(lane_less(abs_x, abs_y));
  struct octant {
    mask steep;
    mask upper;
    Lane small;
    Lane large;
  };
  const mask steep = lane_less(abs_x, abs_y);
  const Lane small = lane_select(steep, abs_x, abs_y);
  const Lane large = lane_select(steep, abs_y, abs_x);
  return octant{steep, lane_less_equal(large, small + small), small, large};
}

template <typename Lane> Lane finite_angle_quotient(Lane y, Lane x) {
  const auto o = finite_octant(y, x);
  return lane_select(o.upper, o.small - o.large, o.small) /
         lane_select(o.upper, o.small + o.large, o.large);
}

template <typename Lane> Lane finite_angle_from_quotient(Lane y, Lane x, Lane q) {
  const auto o = finite_octant(y, x);
  return octant_angle(y, x, o.steep, o.upper, q, atan_tail(q, q * q));
}

// 2pi, the step between arg(b conj(a)) and arg b - arg a across the
// negative real axis.
inline constexpr double raw_phase_turn = 2.0 * pi_high;

// Whether every part lies within 2^-500 < |part| < 2^500: then the products
// of the parts are normal doubles below 2^1000 and their sums cannot
// overflow.
template <typename Lane> auto ordinary_parts(Lane re, Lane im) {
  const auto re_range = lane_magnitude_range(re, plain_range_low, plain_range_high);
  const auto im_range = lane_magnitude_range(im, plain_range_low, plain_range_high);
  return lane_and(lane_and(re_range.above, re_range.below),
                  lane_and(im_range.above, im_range.below));
}

// b conj(a) = dot + j cross, and the step of 2pi that moves its angle onto
// the branch of arg b - arg a, for parts that are all ordinary: dot and
// cross are then finite, below 2^1001, and never both zero (that would take
// |b_re a_re| = |b_im a_im| and |b_im a_re| = |b_re a_im| with signs that
// contradict each other), as the finite angle wants them. Their rounding
// (about 1.5 u of |a| |b|) and the angle's error stay within a unit in the
// last place of 2pi.
template <typename Lane> struct rotation {
  Lane dot;
  Lane cross;
  Lane step;
};

template <typename Lane> rotation<Lane> rotation_of(Lane b_re, Lane b_im, Lane a_re, Lane a_im) {
  using traits = lane_traits<Lane>;
  const Lane turn = traits::broadcast(raw_phase_turn);
  const Lane dot = b_re * a_re + b_im * a_im;
  const Lane cross = b_im * a_re - b_re * a_im;
  // arg b - arg a leaves [-pi, pi] only where b and a lie on opposite
  // sides of the real axis and the turn from a to b crosses the negative
  // half: b above, a below and cross < 0 (+2pi), or b below, a above and
  // cross >= 0 (-2pi; a cross of +0 is pi to atan2, as it is here).
  const auto b_below = lane_sign_bit(b_im);
  const auto crossing =
      lane_and(lane_xor(b_below, lane_sign_bit(a_im)), lane_xor(b_below, lane_sign_bit(cross)));
  return {dot, cross,
          lane_select(crossing, lane_select(b_below, -turn, turn), traits::broadcast(0.0))};
}

// Points whose quotients are formed before any of their polynomials: one
// chain of dependent steps a vector (the division, then the polynomial and
// the octant) is longer than the processor can overlap across vectors, two
// shorter ones are not.
constexpr int32_t raw_phase_chunk = 64;

// The finite angle of (x, y) plus a step: the quotient formed in the first
// pass over a chunk, the rest in the second.
struct angle_chunk {
  alignas(32) double y[raw_phase_chunk];
  alignas(32) double x[raw_phase_chunk];
  alignas(32) double step[raw_phase_chunk];
  alignas(32) double quotient[raw_phase_chunk];
  bool pending[raw_phase_chunk];
};

// What raw_phase_angles_with does beside the angles: nothing.
struct no_companion {
  template <typename Lane> void load(int32_t, int32_t, Lane, Lane, Lane, Lane) {}
  void finish(int32_t, int32_t) {}
};

// phi[i] = arg b[i] - arg a[i] for i < count, count a multiple of the
// lane's width (a complex_value is two doubles and nothing else), chosen
// point by point so that every lane type gives the same bits:
//   both ordinary        one angle, arg(b conj(a)) with its branch
//   b ordinary, a a positive real with a zero imaginary part (the constant
//   denominator of a filter without feedback)
//                        arg b - (+-0), the angle of b alone
//   anything else        the two angles, as the IEEE special values of
//                        atan2 want them (zeros, infinities, NaN, extreme
//                        scales)
// each within a few units in the last place of 2pi of the difference. A
// vector whose points all take one of the first two forms gets only that
// one, in two passes over its chunk. Beside the angles, a companion's work
// on the same points: its
// load(i, j, b_re, b_im, a_re, a_im) for the vector at point i (chunk
// position j) while the first pass has the parts, its finish(i, j) in the
// second pass, where its work can overlap the arctangents'.
template <typename Lane, typename Companion>
void raw_phase_angles_with(const complex_value *b, const complex_value *a, double *phi,
                           int32_t count, Companion &companion) {
  using traits = lane_traits<Lane>;
  const Lane zero = traits::broadcast(0.0);
  angle_chunk chunk;
  for (int32_t first = 0; first < count; first += raw_phase_chunk) {
    const int32_t size = count - first < raw_phase_chunk ? count - first : raw_phase_chunk;
    for (int32_t j = 0; j < size; j += traits::width) {
      Lane b_re;
      Lane b_im;
      Lane a_re;
      Lane a_im;
      traits::load_pairs(reinterpret_cast<const double *>(b + first + j), b_re, b_im);
      traits::load_pairs(reinterpret_cast<const double *>(a + first + j), a_re, a_im);
      companion.load(first + j, j, b_re, b_im, a_re, a_im);
      const auto b_ordinary = ordinary_parts(b_re, b_im);
      const auto rotated = lane_and(b_ordinary, ordinary_parts(a_re, a_im));
      const auto real_a =
          lane_and(b_ordinary, lane_and(lane_equal(a_im, zero), lane_less(zero, a_re)));
      const rotation<Lane> r = rotation_of(b_re, b_im, a_re, a_im);
      chunk.pending[j] = true;
      if (lane_all(rotated)) {
        traits::store(chunk.y + j, r.cross);
        traits::store(chunk.x + j, r.dot);
        traits::store(chunk.step + j, r.step);
        traits::store(chunk.quotient + j, finite_angle_quotient(r.cross, r.dot));
      } else if (lane_all(real_a)) {
        traits::store(chunk.y + j, b_im);
        traits::store(chunk.x + j, b_re);
        traits::store(chunk.step + j, -a_im);
        traits::store(chunk.quotient + j, finite_angle_quotient(b_im, b_re));
      } else {
        chunk.pending[j] = false;
        const Lane one =
            finite_angle_from_quotient(r.cross, r.dot, finite_angle_quotient(r.cross, r.dot)) +
            r.step;
        const Lane of_b = finite_angle_from_quotient(b_im, b_re, finite_angle_quotient(b_im, b_re));
        const Lane two_angles = lane_atan2(b_im, b_re) - lane_atan2(a_im, a_re);
        traits::store(phi + first + j,
                      lane_select(rotated, one, lane_select(real_a, of_b - a_im, two_angles)));
      }
    }
    for (int32_t j = 0; j < size; j += traits::width) {
      if (chunk.pending[j]) {
        const Lane y = traits::load(chunk.y + j);
        const Lane x = traits::load(chunk.x + j);
        traits::store(phi + first + j,
                      finite_angle_from_quotient(y, x, traits::load(chunk.quotient + j)) +
                          traits::load(chunk.step + j));
      }
      companion.finish(first + j, j);
    }
  }
}

template <typename Lane>
void raw_phase_angles(const complex_value *b, const complex_value *a, double *phi, int32_t count) {
  no_companion none;
  raw_phase_angles_with<Lane>(b, a, phi, count, none);
}

} // namespace
