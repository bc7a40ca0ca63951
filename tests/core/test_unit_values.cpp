// The unit-values stage against a 113-bit reference (GCC's __float128 and
// libquadmath): e^{-j w_i} at the grid's own doubles in double-double within
// 2^-104, in plain doubles rounded to nearest (point by point and for the
// whole grid at once, the same bits), and the frequency offset.
#include "response/grid.h"
#include "response/grid_kernels.h"
#include "response/unit_values.h"

#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using quad = __float128;

const quad quad_pi = 4 * atanq(1);

struct grid_units {
  std::vector<int32_t> points;
  std::vector<double> re_hi, re_lo, im_hi, im_lo; // double-double
  std::vector<double> re, im;                     // plain
};

// The units of every point of a grid of n, by the chosen kernels.
grid_units units_of_grid(int32_t n) {
  std::vector<double> storage(unit_tables_size(n));
  const unit_tables tables = unit_tables_build(n, storage);
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(n));
  grid_units u;
  u.points.resize(padded);
  for (std::vector<double> *part : {&u.re_hi, &u.re_lo, &u.im_hi, &u.im_lo, &u.re, &u.im}) {
    part->resize(padded);
  }
  for (std::size_t j = 0; j < padded; ++j) {
    u.points[j] = std::min(static_cast<int32_t>(j), n - 1);
  }
  unit_values_at(tables, u.points,
                 {u.re_hi.data(), u.re_lo.data(), u.im_hi.data(), u.im_lo.data()});
  for (int32_t first = 0; first < n; first += plain_units_block) {
    plain_units_of_range(tables, first, std::min(plain_units_block, n - first), u.re.data() + first,
                         u.im.data() + first);
  }
  return u;
}

// Half a unit in the last place of the double nearest to v.
quad half_ulp(quad v) {
  const double d = static_cast<double>(v);
  return d == 0.0 ? 0
                  : static_cast<quad>(std::nextafter(std::fabs(d), INFINITY) - std::fabs(d)) / 2;
}

class UnitValues : public ::testing::TestWithParam<int32_t> {};

} // namespace

// Each part in double-double within 2^-104 of the exact cos w_i and
// -sin w_i, and each plain part the exact value rounded to nearest, give or
// take 2^-100: the premise of the plain evaluation's bound.
TEST_P(UnitValues, AreTheExactValuesAtTheGridsOwnFrequencies) {
  const int32_t n = GetParam();
  const grid_units u = units_of_grid(n);
  const double dd_tolerance = 0x1p-104;
  const quad plain_tolerance = 0x1p-100;
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const quad w = grid_radian_frequency(i, n);
    const quad exact_re = cosq(w);
    const quad exact_im = -sinq(w);
    const quad dd_re = static_cast<quad>(u.re_hi[i]) + u.re_lo[i];
    const quad dd_im = static_cast<quad>(u.im_hi[i]) + u.im_lo[i];
    ASSERT_LE(static_cast<double>(fabsq(dd_re - exact_re)), dd_tolerance);
    ASSERT_LE(static_cast<double>(fabsq(dd_im - exact_im)), dd_tolerance);
    ASSERT_LE(static_cast<double>(fabsq(u.re[i] - exact_re)),
              static_cast<double>(half_ulp(exact_re) + plain_tolerance));
    ASSERT_LE(static_cast<double>(fabsq(u.im[i] - exact_im)),
              static_cast<double>(half_ulp(exact_im) + plain_tolerance));
  }
}

// The whole grid at once, a point and its mirror from one angle sum, by
// the chosen entry and by the portable one: every part the bits of the
// ranges'.
TEST_P(UnitValues, OfTheWholeGridAreThoseOfTheRanges) {
  const int32_t n = GetParam();
  const grid_units u = units_of_grid(n);
  std::vector<double> storage(unit_tables_size(n));
  const unit_tables tables = unit_tables_build(n, storage);
  for (const bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable" : "chosen");
    std::vector<double> re(n, 42.0), im(n, 42.0);
    grid_kernels_force_portable(portable);
    plain_units_of_grid(tables, re.data(), im.data());
    grid_kernels_force_portable(false);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(std::memcmp(&re[i], &u.re[i], sizeof(double)), 0) << i;
      ASSERT_EQ(std::memcmp(&im[i], &u.im[i], sizeof(double)), 0) << i;
    }
  }
}

// Odd and even sizes, sizes that leave partial vectors and uneven levels or
// middle points without a partner, the largest grid.
INSTANTIATE_TEST_SUITE_P(GridSizes, UnitValues,
                         ::testing::Values(1, 2, 3, 4, 5, 7, 8, 9, 18, 100, 512, 777, 1001, 4096,
                                           32767));

// cos and sin for root products: the same values, conjugated.
TEST(GridCosSin, IsTheConjugateOfTheUnits) {
  for (const int32_t n : {1, 6, 513}) {
    SCOPED_TRACE(n);
    const grid_units u = units_of_grid(n);
    std::vector<double> storage(unit_tables_size(n));
    std::vector<double> cosines(n), sines(n);
    grid_cos_sin(storage, cosines, sines);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(cosines[i], u.re[i]);
      EXPECT_EQ(sines[i], -u.im[i]);
    }
  }
}

TEST(GridFrequencyOffset, IsTheGridsRoundingOfIPiOverN) {
  struct offset_case {
    int32_t i;
    int32_t n;
  };
  for (const offset_case c : {offset_case{1, 8}, offset_case{256, 512}, offset_case{5, 777},
                              offset_case{1000, 3000}, offset_case{32766, 32767}}) {
    SCOPED_TRACE(std::to_string(c.i) + "/" + std::to_string(c.n));
    const quad exact = static_cast<quad>(grid_radian_frequency(c.i, c.n)) - c.i * quad_pi / c.n;
    const double d = grid_frequency_offset(c.i, c.n);
    ASSERT_NE(d, 0.0);
    EXPECT_LE(static_cast<double>(fabsq(d - exact)), static_cast<double>(half_ulp(exact)) * 1.001);
  }
  EXPECT_EQ(grid_frequency_offset(0, 512), 0.0);
}
