// Evaluation of coefficient sums and zero/pole products on the grid.
#include "reference_response.h"
#include "response/grid.h"
#include "response/magnitude_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace {

// For values that pass through sines and cosines, whose rounding depends on the order of
// operations. Results that must come out exactly are compared with EXPECT_EQ instead.
constexpr double tolerance = 1e-12;

// The n grid points only: with n elements there is no room for the pi that follows the grid in a
// longer list. For n = 4 the points are 0, pi/4, pi/2 and 3pi/4.
std::vector<double> grid(int32_t n) {
  std::vector<double> w(n);
  radian_frequency_grid(n, w);
  return w;
}

std::vector<complex_value> polynomial_at(const std::vector<double> &c,
                                         const std::vector<double> &w) {
  // Filled with 99 in both parts, so that a value the evaluation skips can't pass for a result,
  // above all where zero is expected.
  std::vector<complex_value> values(w.size(), complex_value{99.0, 99.0});
  evaluate_polynomial(c, w, values);
  return values;
}

} // namespace

TEST(EvaluatePolynomial, IsTheValueOfSumOfCoefficientsTimesZToTheMinusK) {
  const std::vector<double> c = {0.5, -1.25, 2.0, 0.75};
  const auto w = grid(9);
  const auto values = polynomial_at(c, w);
  for (std::size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(i);
    double re = 0.0;
    double im = 0.0;
    for (std::size_t k = 0; k < c.size(); ++k) {
      // On the unit circle z^-k is e^(-jkw), with real part cos(-kw) and imaginary part sin(-kw).
      // Summing the terms directly gives a reference that doesn't depend on how
      // evaluate_polynomial orders its work.
      re += c[k] * std::cos(-static_cast<double>(k) * w[i]);
      im += c[k] * std::sin(-static_cast<double>(k) * w[i]);
    }
    EXPECT_NEAR(values[i].re, re, tolerance);
    EXPECT_NEAR(values[i].im, im, tolerance);
  }
}

TEST(EvaluatePolynomial, SingleCoefficientIsExactAndEmptyArrayIsZero) {
  const auto w = grid(4);
  // A lone coefficient multiplies z^0 = 1, so it must come through without any rounding at every
  // frequency. An empty list is an empty sum, zero rather than the 99 the values held before.
  for (const complex_value &v : polynomial_at({-3.5}, w)) {
    EXPECT_EQ(v.re, -3.5);
    EXPECT_EQ(v.im, 0.0);
  }
  for (const complex_value &v : polynomial_at({}, w)) {
    EXPECT_EQ(v.re, 0.0);
    EXPECT_EQ(v.im, 0.0);
  }
}

TEST(EvaluateRootProduct, MultipliesUnitCirclePointMinusEachRoot) {
  // Roots 0.5 and (0, 0.5): product (e - 0.5)(e - 0.5j).
  const std::vector<double> roots = {0.5, 0.0, 0.0, 0.5};
  const auto w = grid(6);
  std::vector<complex_value> values(w.size());
  // The count is in roots, not in doubles: each root takes two neighbouring elements, real part
  // then imaginary part, so four doubles hold two roots.
  evaluate_root_product(roots, 2, w, values);
  for (std::size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(i);
    const double c = std::cos(w[i]);
    const double s = std::sin(w[i]);
    // (c - 0.5 + js)(c + j(s - 0.5))
    EXPECT_NEAR(values[i].re, (c - 0.5) * c - s * (s - 0.5), tolerance);
    // At w = 0, c is 1 and s is 0: the product (1 - 0.5)(1 - 0.5j) is 0.5 - 0.25j, which these two
    // formulas give.
    EXPECT_NEAR(values[i].im, s * c + (c - 0.5) * (s - 0.5), tolerance);
  }
}

TEST(EvaluateRootProduct, UsesOnlyTheRootsAskedForAndStored) {
  const auto w = grid(4);
  const std::vector<double> roots = {-1.0, 0.0, 7.0, 7.0};
  struct Case {
    std::size_t count;
    std::size_t stored_values;
    std::size_t expected_factors;
  };
  // The factors used are the smaller of the count asked for and the whole pairs stored. Case{2, 2,
  // 1} asks for two roots but holds two doubles, hence one root; Case{5, 4, 2} stops at the two
  // stored.
  for (const Case c : {Case{0, 4, 0}, Case{1, 4, 1}, Case{2, 2, 1}, Case{5, 4, 2}, Case{3, 0, 0}}) {
    SCOPED_TRACE(c.count);
    SCOPED_TRACE(c.stored_values);
    std::vector<complex_value> values(w.size());
    // The span is shortened while the buffer behind it stays whole, so reading past the span would
    // pick up further roots, such as (7, 7), and change the product.
    evaluate_root_product(std::span<const double>(roots.data(), c.stored_values), c.count, w,
                          values);
    std::vector<complex_value> expected(w.size());
    // Both sides go through the same function with the same factors, so they must agree to the
    // last bit.
    evaluate_root_product(roots, c.expected_factors, w, expected);
    for (std::size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(values[i].re, expected[i].re);
      EXPECT_EQ(values[i].im, expected[i].im);
    }
  }
  std::vector<complex_value> none(w.size());
  // The loop above compares the function only with itself; this fixes the value of a product
  // without factors at exactly 1, here with no root storage at all.
  evaluate_root_product({}, 3, w, none);
  for (const complex_value &v : none) {
    EXPECT_EQ(v.re, 1.0);
    EXPECT_EQ(v.im, 0.0);
  }
}

// The square root of the squares, with the squares kept in range: values
// whose squares overflow or underflow give their modulus; parts that are not
// finite give what the formula gives.
TEST(ComplexModulus, IsSquareRootOfSquaresOverTheWholeRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct modulus_case {
    complex_value value;
    double modulus;
  };
  // The finite cases are mostly 3-4-5 triangles scaled by powers of two, so the modulus is exact
  // even among subnormals. For 1e308 in both parts the squares overflow, yet the modulus of about
  // 1.41e308 still fits. An infinity beside a NaN must give NaN, where std::hypot would give
  // infinity.
  for (const modulus_case c :
       {modulus_case{{3.0, -4.0}, 5.0}, modulus_case{{0.0, 0.0}, 0.0},
        modulus_case{{0x3p1000, -0x4p1000}, 0x5p1000},
        modulus_case{{1e308, 1e308}, 1.4142135623730951e308},
        modulus_case{{0x3p-1000, 0x4p-1000}, 0x5p-1000}, modulus_case{{0x1p-1074, 0.0}, 0x1p-1074},
        modulus_case{{-0x3p-1074, 0x4p-1074}, 0x5p-1074}, modulus_case{{inf, 1.0}, inf},
        modulus_case{{1.0, nan}, nan}, modulus_case{{inf, nan}, nan}}) {
    SCOPED_TRACE(c.modulus);
    const double m = complex_modulus(c.value);
    // NaN is unequal to itself, so EXPECT_EQ could never pass for it.
    if (std::isnan(c.modulus)) {
      EXPECT_TRUE(std::isnan(m));
    } else {
      EXPECT_EQ(m, c.modulus);
    }
  }
}

// One numerator and one denominator value, put through both forms. The gain and ratio_exponent
// enter only the zero/pole form, whose result keeps the gain's sign and so can be negative.
struct MagnitudeCase {
  const char *name;
  complex_value numerator;
  complex_value denominator;
  double coefficient_form; // |B| / |A|
  double zero_pole_gain;
  double ratio_exponent;
  double zero_pole_form; // gain * |Z| / |P| * 2^ratio_exponent
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const MagnitudeCase &c, std::ostream *os) { *os << c.name; }

class MagnitudeValues : public ::testing::TestWithParam<MagnitudeCase> {};

// Exact comparison with any NaN accepted for an expected NaN. EXPECT_EQ tells infinities apart by
// sign but takes -0.0 and 0.0 as equal.
void expect_same_value(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(actual, expected);
  }
}

TEST_P(MagnitudeValues, InBothForms) {
  const MagnitudeCase &c = GetParam();
  const std::vector<complex_value> b = {c.numerator};
  const std::vector<complex_value> a = {c.denominator};
  std::vector<double> magnitude(1);
  // The exponent 0 leaves the plain ratio of moduli; other exponents have their own test below.
  coefficient_magnitude(b, a, 0, magnitude);
  expect_same_value(magnitude[0], c.coefficient_form);
  const std::vector<double> exponents = {c.ratio_exponent};
  // Writes over the coefficient form's result in the same list, so that one has to be checked
  // first.
  zero_pole_magnitude(c.zero_pole_gain, b, a, exponents, magnitude);
  expect_same_value(magnitude[0], c.zero_pole_form);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The exponent cases fail if a factor is applied too early: 2^-1990 alone underflows to zero,
// though 2^1000 times it is 2^-990, and the largest double doubled is infinite before 2^-1 can
// halve it. The exponents in the names include the gain's own: 1.0 is 0.5 times 2^1, so a ratio
// exponent of 1023 counts as 1024, and 0.75 times 2^1023 is 0x3p1021.
INSTANTIATE_TEST_SUITE_P(
    Cases, MagnitudeValues,
    ::testing::Values(
        MagnitudeCase{"ratio_of_moduli", {3.0, 4.0}, {0.0, 2.0}, 2.5, 1.0, 0.0, 2.5},
        MagnitudeCase{"negative_gain_negates", {3.0, 4.0}, {0.0, 2.0}, 2.5, -2.0, 0.0, -5.0},
        MagnitudeCase{"no_factors_give_the_gain", {1.0, 0.0}, {1.0, 0.0}, 1.0, 0.75, 0.0, 0.75},
        MagnitudeCase{"zero_denominator_gives_infinity",
                      {1.0, 1.0},
                      {0.0, 0.0},
                      infinity,
                      1.0,
                      0.0,
                      infinity},
        MagnitudeCase{"zero_over_zero_gives_nan",
                      {0.0, 0.0},
                      {0.0, 0.0},
                      not_a_number,
                      1.0,
                      0.0,
                      not_a_number},
        // The ratio's exponent and the gain's meet before either leaves
        // the range of doubles.
        MagnitudeCase{"tiny_gain_huge_ratio", {0.5, 0.0}, {0.5, 0.0}, 1.0, 0x1p-600, 600.0, 1.0},
        MagnitudeCase{
            "huge_gain_tiny_ratio", {0.5, 0.0}, {0.5, 0.0}, 1.0, 0x1p1000, -1990.0, 0x1p-990},
        MagnitudeCase{"largest_gain_ratio_two",
                      {1.0, 0.0},
                      {0.5, 0.0},
                      2.0,
                      std::numeric_limits<double>::max(),
                      -1.0,
                      std::numeric_limits<double>::max()},
        MagnitudeCase{
            "subnormal_gain_kept", {0.5, 0.0}, {0.5, 0.0}, 1.0, 0x1p-1074, 0.0, 0x1p-1074},
        MagnitudeCase{"result_beyond_range_is_infinite",
                      {0.5, 0.0},
                      {0.5, 0.0},
                      1.0,
                      0x1p1000,
                      100.0,
                      infinity},
        // Exponents at both ends of the range that the power of two is
        // formed from its bits in: 2^1024 itself is beyond it, a result
        // below 1 times 2^1024 is not, nor is 0 times 2^1024.
        MagnitudeCase{"exponent_1024_with_a_ratio_below_one",
                      {0.75, 0.0},
                      {1.0, 0.0},
                      0.75,
                      1.0,
                      1023.0,
                      0x3p1021},
        MagnitudeCase{"zero_at_exponent_1024", {0.0, 0.0}, {1.0, 0.0}, 0.0, 1.0, 1023.0, 0.0},
        MagnitudeCase{
            "exponent_minus_1022", {0.75, 0.0}, {1.0, 0.0}, 0.75, 1.0, -1023.0, 0x3p-1025},
        MagnitudeCase{
            "exponent_minus_1023", {0.75, 0.0}, {1.0, 0.0}, 0.75, 1.0, -1024.0, 0x3p-1026},
        MagnitudeCase{"zero_gain_over_zero_gives_nan",
                      {1.0, 0.0},
                      {0.0, 0.0},
                      infinity,
                      0.0,
                      0.0,
                      not_a_number},
        MagnitudeCase{"infinite_gain_times_zero_gives_nan",
                      {0.0, 0.0},
                      {1.0, 0.0},
                      0.0,
                      infinity,
                      0.0,
                      not_a_number}),
    [](const ::testing::TestParamInfo<MagnitudeCase> &info) { return info.param.name; });

// The coefficient form's magnitude times the power of two that the scaled
// values carry, rounded once, into the subnormal range and beyond the
// largest double.
TEST(MagnitudeValues, CarryTheExponentOfTheScaledValues) {
  struct exponent_case {
    int32_t exponent;
    double magnitude;
  };
  const std::vector<complex_value> b = {{3.0, 4.0}};
  const std::vector<complex_value> a = {{0.0, 2.0}};
  // The ratio is 5 / 2 = 2.5, or 5 times 2^-1, so exponent e gives 0x5p(e-1): -3 gives 0.3125 and
  // -1070 gives 0x5p-1071, a subnormal that is still exact. At 1100 the result overflows to
  // infinity, and at -1200 it lies below the smallest subnormal and rounds to zero.
  for (const exponent_case c :
       {exponent_case{0, 2.5}, exponent_case{-3, 0.3125}, exponent_case{1000, 0x5p999},
        exponent_case{-1060, 0x5p-1061}, exponent_case{-1070, 0x5p-1071},
        exponent_case{1100, std::numeric_limits<double>::infinity()}, exponent_case{-1200, 0.0}}) {
    SCOPED_TRACE(c.exponent);
    std::vector<double> magnitude(1);
    coefficient_magnitude(b, a, c.exponent, magnitude);
    EXPECT_EQ(magnitude[0], c.magnitude);
  }
}

TEST(RawPhase, IsDifferenceOfAngles) {
  // The sign of a zero imaginary part picks the side of the negative real axis: atan2(-0.0, -1) is
  // -pi and atan2(0.0, -1) is pi. The last pair therefore gives -2 pi, which shows that the
  // difference isn't wrapped back into one turn.
  const std::vector<complex_value> b = {{-1.0, 0.0}, {0.0, 0.0}, {0.0, 1.0}, {-1.0, -0.0}};
  const std::vector<complex_value> a = {{1.0, 0.0}, {1.0, 0.0}, {0.0, -1.0}, {-1.0, 0.0}};
  std::vector<double> phi(4);
  raw_phase(b, a, phi);
  EXPECT_EQ(phi[0], grid_pi);
  EXPECT_EQ(phi[1], 0.0); // atan2(0, 0) is 0
  EXPECT_EQ(phi[2], grid_pi);
  EXPECT_EQ(phi[3], -2.0 * grid_pi); // -pi - pi: the extreme of the range
}
