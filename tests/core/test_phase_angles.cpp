// The raw phase and the project's own atan2: within one unit in the last
// place of a 113-bit reference (GCC's __float128 and libquadmath) over a
// table of hard cases and a sweep of the whole exponent range, the IEEE
// special values bit for bit, the raw phase within two units of 2pi's last
// place of the reference's difference of angles (branch included), every
// kernel-table entry giving the portable entry's bits, and agreement with
// the C library's atan2 on ordinary values.
#include "reference_response.h"
#include "response/grid_kernels.h"
#include "response/phase_angles.h"

#include <gtest/gtest.h>

#include <quadmath.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using quad = __float128;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double largest = std::numeric_limits<double>::max();
constexpr double least = std::numeric_limits<double>::denorm_min();
// The doubles nearest pi, pi/2, pi/4 and 3pi/4.
constexpr double pi = 0x1.921fb54442d18p+1;
constexpr double half_pi = 0x1.921fb54442d18p+0;
constexpr double quarter_pi = 0x1.921fb54442d18p-1;
constexpr double three_quarter_pi = 0x1.2d97c7f3321d2p+1;

// |ours - exact| in units of the last place of the double nearest exact.
double units_in_last_place(double ours, quad exact) {
  const double nearest = static_cast<double>(exact);
  const int exponent = nearest == 0.0 ? -1022 : std::max(std::ilogb(nearest), -1022);
  return static_cast<double>(fabsq(static_cast<quad>(ours) - exact)) /
         std::ldexp(1.0, exponent - 52);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string point(double y, double x) {
  char text[96];
  std::snprintf(text, sizeof text, "atan2(%a, %a)", y, x);
  return text;
}

struct angle_case {
  const char *name;
  double y;
  double x;
};

// Where an atan2 goes wrong: the octant borders and the ratio one half, the
// axes, ratios beyond the exponent range, subnormals, and coordinates whose
// sum or square overflows.
const angle_case hard_cases[] = {
    {"first quadrant", 0.5, 0.25},
    {"second quadrant", 0.5, -0.25},
    {"third quadrant", -0.5, -0.25},
    {"fourth quadrant", -0.5, 0.25},
    {"ratio one half", 1.0, 2.0},
    {"ratio just below one half", 0x1.fffffffffffffp-1, 2.0},
    {"ratio just above one half", 0x1.0000000000001p+0, 2.0},
    {"ratio one", 1.0, 1.0},
    {"ratio just below one", 1.0, 0x1.0000000000001p+0},
    {"ratio just above one", 0x1.0000000000001p+0, 1.0},
    {"diagonal of the third quadrant", -1.0, -1.0},
    {"diagonal of the second quadrant", 7.0, -7.0},
    {"ratio near 1/3", 1.0, 3.0000000000000004},
    {"ratio near tan(pi/8)", 0.41421356237309503, 1.0},
    {"just above the negative real axis", 1e-20, -1.0},
    {"just below the negative real axis", -1e-20, -1.0},
    {"just right of the imaginary axis", 1.0, 1e-300},
    {"just left of the imaginary axis", 1.0, -1e-300},
    {"small angle", 1e-5, 1.0},
    {"small angle in the second quadrant", 1e-5, -1.0},
    {"just below the positive real axis", -2.3740977116316236e-15, 1.5999999999999988},
    {"huge over tiny", 1e300, 1e-300},
    {"tiny over huge", 1e-300, 1e300},
    {"tiny over huge, negative x", 1e-300, -1e300},
    {"least subnormal over the largest double", least, largest},
    {"largest double over the least subnormal", largest, least},
    {"ratio 1e-200", 1e-200, 1.0},
    {"ratio 1.5 times 2^-400", 0x1.8p-400, 1.0},
    {"ratio 1.25 times 2^-399 over 3, negative x", 0x1.4p-399, -3.0},
    {"ratio 2^-1000 of a subnormal", 0x1p-1060, 0x1p-60},
    {"subnormals at ratio one half", least, 2 * least},
    {"subnormals", 3e-320, 7e-320},
    {"subnormals, negative x", 1e-310, -2e-310},
    {"smallest normals", 0x1p-1022, 0x1p-1021},
    {"subnormal over normal", 1e-310, 1e-300},
    {"normal over subnormal", -1e-300, 1e-310},
    {"largest doubles", largest, largest},
    {"largest doubles, negative x", largest, -largest},
    {"large doubles whose sum overflows", 1.7e308, 0.9e308},
    {"large doubles in the third quadrant", -0.9e308, -1.7e308},
    {"large coordinates, small angle", 3.0e150, 7.0e160},
};

// A table case's name as a test name: letters and digits, the rest '_'.
template <typename Case> std::string case_name(const testing::TestParamInfo<Case> &info) {
  std::string name = info.param.name;
  for (char &c : name) {
    c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

class PhaseAtan2HardCase : public testing::TestWithParam<angle_case> {};

TEST_P(PhaseAtan2HardCase, IsWithinOneUnitInTheLastPlace) {
  const angle_case &c = GetParam();
  const double ours = phase_atan2(c.y, c.x);
  EXPECT_LE(units_in_last_place(ours, atan2q(c.y, c.x)), 1.0) << point(c.y, c.x) << " = " << ours;
}

INSTANTIATE_TEST_SUITE_P(Table, PhaseAtan2HardCase, testing::ValuesIn(hard_cases),
                         case_name<angle_case>);

// Random points of every quadrant: coordinates of ordinary size, and
// coordinates spread over the whole exponent range, subnormals included.
std::vector<complex_value> sweep_points() {
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> ordinary(-4.0, 4.0);
  std::uniform_real_distribution<double> exponent(-1074.0, 1023.9);
  std::bernoulli_distribution negative(0.5);
  const auto spread = [&] { return (negative(random) ? -1.0 : 1.0) * std::exp2(exponent(random)); };
  std::vector<complex_value> points;
  for (int i = 0; i < 40000; ++i) {
    points.push_back({ordinary(random), ordinary(random)});
    points.push_back({spread(), spread()});
    points.push_back({spread(), ordinary(random)});
  }
  return points;
}

// Random doubles within 2^-40 ... 2^40 in magnitude, of either sign.
struct ordinary_doubles {
  std::mt19937_64 random;
  std::uniform_real_distribution<double> exponent{-40.0, 40.0};
  std::bernoulli_distribution negative{0.5};

  explicit ordinary_doubles(uint64_t seed) : random(seed) {}
  bool coin() { return negative(random); }
  double magnitude() { return std::exp2(exponent(random)); }
  double part() { return (coin() ? -1.0 : 1.0) * magnitude(); }
};

// 40000 pairs whose parts are all ordinary doubles, so that whole vectors
// of them take the one angle of b conj(a), over every pair of quadrants.
void append_ordinary_pairs(std::vector<complex_value> &b, std::vector<complex_value> &a) {
  ordinary_doubles d(31);
  for (int i = 0; i < 40000; ++i) {
    b.push_back({d.part(), d.part()});
    a.push_back({d.part(), d.part()});
  }
}

// 4000 pairs of an ordinary b over a positive real a with a zero imaginary
// part of either sign, the denominator of a filter without feedback; every
// seventh a ordinary instead, so that vectors mix the two.
void append_real_denominator_pairs(std::vector<complex_value> &b, std::vector<complex_value> &a) {
  ordinary_doubles d(37);
  for (int i = 0; i < 4000; ++i) {
    b.push_back({d.part(), d.part()});
    const double real = d.magnitude();
    a.push_back(i % 7 == 3 ? complex_value{d.part(), d.part()}
                           : complex_value{real, d.coin() ? -0.0 : 0.0});
  }
}

TEST(PhaseAtan2, IsWithinOneUnitInTheLastPlaceOverTheExponentRange) {
  for (const complex_value &p : sweep_points()) {
    const double ours = phase_atan2(p.im, p.re);
    ASSERT_LE(units_in_last_place(ours, atan2q(p.im, p.re)), 1.0)
        << point(p.im, p.re) << " = " << ours;
  }
}

struct special_case {
  double y;
  double x;
  double angle;
};

// The IEEE 754 values of atan2 at zeros, on the axes and at infinities.
const special_case special_cases[] = {
    {0.0, 0.0, 0.0},
    {-0.0, 0.0, -0.0},
    {0.0, -0.0, pi},
    {-0.0, -0.0, -pi},
    {0.0, 1.0, 0.0},
    {-0.0, 1.0, -0.0},
    {0.0, -1.0, pi},
    {-0.0, -1.0, -pi},
    {0.0, least, 0.0},
    {-0.0, -least, -pi},
    {1.0, 0.0, half_pi},
    {1.0, -0.0, half_pi},
    {-1.0, 0.0, -half_pi},
    {-1.0, -0.0, -half_pi},
    {least, 0.0, half_pi},
    {-largest, -0.0, -half_pi},
    {infinity, 1.0, half_pi},
    {infinity, -largest, half_pi},
    {-infinity, 0.0, -half_pi},
    {-infinity, -0.0, -half_pi},
    {1.0, infinity, 0.0},
    {-largest, infinity, -0.0},
    {1.0, -infinity, pi},
    {-least, -infinity, -pi},
    {0.0, -infinity, pi},
    {-0.0, infinity, -0.0},
    {infinity, infinity, quarter_pi},
    {-infinity, infinity, -quarter_pi},
    {infinity, -infinity, three_quarter_pi},
    {-infinity, -infinity, -three_quarter_pi},
};

TEST(PhaseAtan2, GivesTheIeeeSpecialValuesBitForBit) {
  for (const special_case &c : special_cases) {
    const double ours = phase_atan2(c.y, c.x);
    EXPECT_TRUE(same_bits(ours, c.angle))
        << point(c.y, c.x) << " = " << ours << ", not " << c.angle;
  }
}

// Where |y| = |x| the angle is an odd multiple of pi/4, rounded to nearest,
// at every scale (the octant's edge, where the reduction changes sides).
TEST(PhaseAtan2, IsCorrectlyRoundedOnTheDiagonals) {
  constexpr double quarter = 0x1.921fb54442d18p-1;       // pi/4 rounded
  constexpr double three_quarters = 0x1.2d97c7f3321d2p1; // 3pi/4 rounded
  for (const double v : {0x1p-1074, 0x1p-1022, 1e-300, 0.1, 1.0, 3.5, 1e300, largest}) {
    EXPECT_EQ(phase_atan2(v, v), quarter) << v;
    EXPECT_EQ(phase_atan2(-v, v), -quarter) << v;
    EXPECT_EQ(phase_atan2(v, -v), three_quarters) << v;
    EXPECT_EQ(phase_atan2(-v, -v), -three_quarters) << v;
  }
}

TEST(PhaseAtan2, IsNanWhereEitherArgumentIsNan) {
  for (const double other : {0.0, -0.0, 1.0, -largest, least, infinity, -infinity, not_a_number}) {
    EXPECT_TRUE(std::isnan(phase_atan2(not_a_number, other))) << other;
    EXPECT_TRUE(std::isnan(phase_atan2(other, not_a_number))) << other;
  }
}

// The raw phase by every other entry of the kernel table, over the sweep,
// the ordinary pairs, the real denominators and the special points with and
// without a NaN part, is the portable entry's, bit for bit.
TEST(PhaseAnglesKernels, EveryEntryGivesThePortableBits) {
  if (grid_kernel_table().size() == 1) {
    GTEST_SKIP() << "this processor runs the portable entry alone: no other entry to compare";
  }
  std::vector<complex_value> b = sweep_points();
  std::vector<complex_value> a(b.rbegin(), b.rend());
  append_ordinary_pairs(b, a);
  append_real_denominator_pairs(b, a);
  for (const special_case &c : special_cases) {
    for (const double other_part : {c.x, not_a_number}) {
      b.push_back({other_part, c.y});
      a.push_back({c.x, c.y});
      b.push_back({0.5, -0.25});
      a.push_back({c.x, other_part});
    }
  }
  b.resize(static_cast<std::size_t>(grid_kernel_padded(static_cast<int32_t>(b.size()))),
           {not_a_number, -0.0});
  a.resize(b.size(), {-0.0, -infinity});
  const auto count = static_cast<int32_t>(b.size());
  const std::span<const grid_kernels> table = grid_kernel_table();
  ASSERT_STREQ(table.front().name, "portable");
  std::vector<double> portable(b.size());
  table.front().raw_phase(b.data(), a.data(), portable.data(), count);
  for (const grid_kernels &entry : table.subspan(1)) {
    SCOPED_TRACE(entry.name);
    std::vector<double> phi(b.size(), 42.0);
    entry.raw_phase(b.data(), a.data(), phi.data(), count);
    for (std::size_t i = 0; i < phi.size(); ++i) {
      ASSERT_TRUE(same_bits(phi[i], portable[i]))
          << i << ": " << point(b[i].im, b[i].re) << " - " << point(a[i].im, a[i].re);
    }
  }
}

// |phi - (arg b - arg a)| in units of the last place of 2pi, the exact
// difference from the 113-bit angles.
double units_of_a_turn(double phi, const complex_value &b, const complex_value &a) {
  const quad exact = atan2q(b.im, b.re) - atan2q(a.im, a.re);
  return static_cast<double>(fabsq(static_cast<quad>(phi) - exact)) / std::ldexp(1.0, 2 - 52);
}

// Within two units of 2pi's last place: the angle of b conj(a) and the
// step of 2pi each err by well under one, as do the two angles of the
// points outside the ordinary range; a wrong branch is 2pi off.
constexpr double raw_phase_units = 2.0;

// phase_angles of the pairs is arg b - arg a at every point, branch and all.
void expect_difference_of_the_angles(const std::vector<complex_value> &b,
                                     const std::vector<complex_value> &a) {
  std::vector<double> phi(b.size(), 42.0);
  phase_angles(b, a, phi);
  for (std::size_t i = 0; i < phi.size(); ++i) {
    ASSERT_LE(units_of_a_turn(phi[i], b[i], a[i]), raw_phase_units)
        << i << ": " << point(b[i].im, b[i].re) << " - " << point(a[i].im, a[i].re);
  }
}

// phase_angles runs the chosen entry over whole vectors and the portable one
// over the rest: at every length, every point is arg b - arg a, branch and
// all.
TEST(PhaseAngles, AreTheDifferenceOfTheAnglesAtEveryLength) {
  const std::vector<complex_value> points = sweep_points();
  for (const std::ptrdiff_t n : {1, 3, 4, 7, 1003}) {
    SCOPED_TRACE(n);
    const std::vector<complex_value> b(points.begin(), points.begin() + n);
    const std::vector<complex_value> a(points.end() - n, points.end());
    expect_difference_of_the_angles(b, a);
  }
}

// On the ordinary pairs, the difference of the angles, branch and all.
TEST(PhaseAngles, AreTheDifferenceOfTheAnglesOnOrdinaryValues) {
  std::vector<complex_value> b;
  std::vector<complex_value> a;
  append_ordinary_pairs(b, a);
  expect_difference_of_the_angles(b, a);
}

// Over real denominators, alone and mixed with ordinary ones: the angle of
// b, less the zero (or pi) of a.
TEST(PhaseAngles, AreTheDifferenceOfTheAnglesOverRealDenominators) {
  std::vector<complex_value> b;
  std::vector<complex_value> a;
  append_real_denominator_pairs(b, a);
  expect_difference_of_the_angles(b, a);
}

struct phase_pair_case {
  const char *name;
  complex_value b;
  complex_value a;
};

// Pairs whose difference of angles lies at or near a branch: opposite sides
// of the negative real axis (either way round, either side turned), the
// same and opposite directions, parts at the edge of the ordinary range,
// and real denominators of either sign.
const phase_pair_case branch_cases[] = {
    {"b just above, a just below the negative axis", {-1.0, 1e-9}, {-2.0, -1e-9}},
    {"b just below, a just above the negative axis", {-1.0, -1e-9}, {-2.0, 1e-9}},
    {"b above, a below, difference just under pi", {-1.0, 1e-3}, {1.0, -0.999e-3}},
    {"b above, a below, difference just over pi", {-1.0, 1e-3}, {1.0, -1.001e-3}},
    {"b below, a above, difference just under -pi", {-1.0, -1e-3}, {1.0, 1.001e-3}},
    {"b below, a above, difference just over -pi", {-1.0, -1e-3}, {1.0, 0.999e-3}},
    {"opposite directions, b above", {-0.75, 0.5}, {1.5, -1.0}},
    {"opposite directions, b below", {1.5, -1.0}, {-0.75, 0.5}},
    {"same direction", {3.0, -2.0}, {1.5, -1.0}},
    {"b a quarter turn clockwise of a", {2.0, 3.0}, {-3.0, 2.0}},
    {"parts just above 2^-500", {-0x1.0000000000001p-500, 0x1.0000000000001p-500}, {-1.0, -1e-3}},
    {"parts just below 2^500", {-0x1.fffffffffffffp499, -1.0}, {-0x1.fffffffffffffp499, 1.0}},
    {"a part at 2^-500", {-1.0, 0x1p-500}, {-1.0, -1e-3}},
    {"a part at 2^500", {0x1p500, -1.0}, {-1.0, 1e-3}},
    {"b in the third quadrant over a positive real", {-1.0, -0.5}, {2.0, 0.0}},
    {"b in the second quadrant over a positive real below the axis", {-1.0, 0.5}, {0.5, -0.0}},
    {"b over an infinite positive real", {0.3, -0.2}, {infinity, 0.0}},
    {"b over a negative real", {0.3, -0.2}, {-2.0, 0.0}},
    {"b over a negative real below the axis", {0.3, -0.2}, {-2.0, -0.0}},
    // A constant denominator of zero is no positive real: arg of +0 is 0,
    // arg of -0 is pi (of -0 - 0j, -pi), which a shortcut taking a_re >= 0
    // for positive would lose.
    {"b over a positive zero", {0.3, -0.2}, {0.0, 0.0}},
    {"b over a negative zero", {0.3, -0.2}, {-0.0, 0.0}},
    {"b over a negative zero below the axis", {-0.3, 0.2}, {-0.0, -0.0}},
    {"b over a positive zero below the axis", {-0.3, -0.2}, {0.0, -0.0}},
};

class PhaseAnglesBranchCase : public testing::TestWithParam<phase_pair_case> {};

// The case in each lane of a vector and alone, so that the vector path and
// the portable remainder both meet it.
TEST_P(PhaseAnglesBranchCase, IsTheDifferenceOfTheAngles) {
  const phase_pair_case &c = GetParam();
  const std::vector<complex_value> b(5, c.b);
  const std::vector<complex_value> a(5, c.a);
  std::vector<double> phi(b.size(), 42.0);
  phase_angles(b, a, phi);
  for (const double value : phi) {
    EXPECT_LE(units_of_a_turn(value, c.b, c.a), raw_phase_units) << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PhaseAnglesBranchCase, testing::ValuesIn(branch_cases),
                         case_name<phase_pair_case>);

std::vector<double> both_ways(const std::vector<complex_value> &b,
                              const std::vector<complex_value> &a, std::vector<double> &library) {
  std::vector<double> phi(b.size(), 42.0);
  library.assign(b.size(), 42.0);
  phase_angles(b, a, phi);
  raw_phase(b, a, library);
  return phi;
}

} // namespace

TEST(PhaseAngles, AgreeWithTheLibraryAtan2OnOrdinaryValues) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  std::vector<complex_value> b(1003), a(1003);
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = {value(random), value(random)};
    a[i] = {value(random) * 1e-9, value(random)};
  }
  std::vector<double> library;
  const auto phi = both_ways(b, a, library);
  for (std::size_t i = 0; i < phi.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(phi[i], library[i], 4.0 * std::numeric_limits<double>::epsilon() * 2.0 * M_PI);
  }
}

TEST(PhaseAngles, GiveTheLibrarysSpecialValues) {
  // Eight lanes of each case, so that the vector path meets them all.
  const std::vector<complex_value> special = {
      {0.0, 0.0},          {0.0, -0.0},         {-1.0, 0.0},     {-1.0, -0.0},
      {-0.0, 0.0},         {infinity, 1.0},     {1.0, infinity}, {-infinity, -infinity},
      {not_a_number, 1.0}, {1.0, not_a_number}, {0.5, 0.25},     {-0.5, -0.25}};
  std::vector<complex_value> b;
  std::vector<complex_value> a;
  for (const complex_value &v : special) {
    for (const complex_value &w : {complex_value{1.0, 0.0}, complex_value{-2.0, 0.0}}) {
      b.push_back(v);
      a.push_back(w);
      b.push_back(w);
      a.push_back(v);
    }
  }
  std::vector<double> library;
  const auto phi = both_ways(b, a, library);
  for (std::size_t i = 0; i < phi.size(); ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(library[i])) {
      EXPECT_TRUE(std::isnan(phi[i]));
    } else {
      EXPECT_NEAR(phi[i], library[i], 1e-15);
      EXPECT_EQ(std::signbit(phi[i]), std::signbit(library[i]));
    }
  }
}
