// The acceptance test of the fixed-point levels at its threshold: a value
// is vouched for when its two parts of the bound, the fixed-point error
// ulps 2^-fraction_bits and the rounding to plain parts, fit the tolerance
// together, and not when either alone or their sum goes past it, at the
// shortest level and at the longest, where the first part lies below the
// range of a double.
#include "response/certified_horner.h"
#include "response/precision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

struct vouch_case {
  std::string name;
  double modulus;     // of the value, a power of two
  int level;          // of certified_fraction_bits
  double error_share; // of the room the rounding leaves: ulps 2^-F / (tol |v| - rounding)
  double rounding;    // in units of unit_roundoff |v|
  bool vouches;
};

void PrintTo(const vouch_case &c, std::ostream *os) { *os << c.name; }

class CertifiedVouches : public ::testing::TestWithParam<vouch_case> {};

} // namespace

TEST_P(CertifiedVouches, OnlyWhereBothPartsFitTheTolerance) {
  const vouch_case &c = GetParam();
  const int bits = certified_fraction_bits[c.level];
  const double rounding = c.rounding * unit_roundoff * c.modulus;
  const double room = acceptance_tolerance * c.modulus - rounding;
  const certified_value v{{c.modulus, 0.0}, std::ldexp(c.error_share * room, bits), bits, rounding};
  EXPECT_EQ(certified_vouches(v), c.vouches);
}

// A share above 1 by less than rounding / room: the fixed-point error alone
// fits the tolerance, and only the rounding takes the sum past it.
INSTANTIATE_TEST_SUITE_P(
    Threshold, CertifiedVouches,
    ::testing::Values(
        vouch_case{"both_parts_fill_the_tolerance", 1.0, 0, 1.0, 1.0, true},
        vouch_case{"error_alone_fits_but_not_with_rounding", 1.0, 0, 1.0 + 1e-6, 1.0, false},
        vouch_case{"no_error_rounding_past_the_tolerance", 1.0, 0, 0.0,
                   1.01 * acceptance_tolerance / unit_roundoff, false},
        vouch_case{"tiny_value_at_the_longest_level", 0x1p-1000, 2, 1.0, 1.0, true},
        vouch_case{"tiny_value_error_alone_fits", 0x1p-1000, 2, 1.0 + 1e-6, 1.0, false}),
    [](const ::testing::TestParamInfo<vouch_case> &info) { return info.param.name; });
