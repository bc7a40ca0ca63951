// The numerical contract of the core, each figure once: the unit roundoff,
// the premise on the unit values that every error analysis starts from, the
// tolerance by which a stage keeps a value, the range in which plain squares
// neither overflow nor underflow, and pi as the stages use it. The analyses
// (grid_evaluation.h, shifted_basis.h, root_products.h, unit_values.h) cite
// these names; a change here is a change to each of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

// u: round to nearest in double precision errs by at most u of the result.
inline constexpr double unit_roundoff = 0x1p-53;

// The premise on the unit values e^{-j w_i} at the grid's own doubles w_i
// (unit_values.h; test_unit_values holds them to it against a 113-bit
// reference): each part of a double-double unit lies within
// double_double_unit_error of the exact value; each part of a plain unit is
// the exact value rounded to nearest, give or take plain_unit_premise.
inline constexpr double double_double_unit_error = 0x1p-104;
inline constexpr double plain_unit_premise = 0x1p-100;

// What the premise gives the modulus of a plain unit's error, in units of
// u: rounding to nearest errs by at most u |part| a part, u |e| = u in
// modulus, and the premise adds at most sqrt(2) 2^-100 = 2^-46.5 u.
inline constexpr double plain_unit_error = 1.0 + 0x1p-46;
static_assert(plain_unit_error >=
                  1.0 + 1.4142135623730951 * (1.0 + 0x1p-52) * plain_unit_premise / unit_roundoff,
              "plain_unit_error must cover the premise");

// The relative error bound at or below which a stage keeps its plain value
// (the plain and shifted Horner stages, the plain root products); a value
// it does not vouch for goes on to the next stage. Two such values give a
// magnitude and a phase within about twice this, inside the 1e-10 the
// oracle test holds them to.
inline constexpr double acceptance_tolerance = 3e-11;

// Parts within plain_range_low < |part| < plain_range_high have products
// that are normal doubles below 2^1000, whose sums cannot overflow: the
// textbook modulus and angle formulas hold there without scaling.
inline constexpr double plain_range_low = 0x1p-500;
inline constexpr double plain_range_high = 0x1p500;

// pi as the sum of three doubles; pi_high is fl(pi), the grid's pi, and
// 2 pi_high, pi_high / 2 and pi_high / 4 are exact.
inline constexpr double pi_high = 0x1.921fb54442d18p+1;
inline constexpr double pi_mid = 0x1.1a62633145c07p-53;
inline constexpr double pi_low = -0x1.f1976b7ed8fbcp-109;

namespace {

// The power of two at or below |v|: v with its sign and mantissa cleared (0
// for 0 and for subnormal v).
inline double power_of_two_below(double v) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) & 0x7ff0000000000000U);
}

// Whether every value is finite: the stages' analyses assume it, and
// values that are not take the literal formulas instead.
inline bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace
