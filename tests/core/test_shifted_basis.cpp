// The shifted-basis stage held to account against a 113-bit reference
// (GCC's __float128): at every point of a table of filters and centres the
// bound it claims is at least its true error, and the slack of each
// re-expanded coefficient covers that coefficient's error; points whose
// bound sits just above the acceptance threshold come back exact from the
// evaluation, so that a bound made too small (a smaller
// shifted_bound_factor) shows; and the stage itself stores only values it
// may accept, clears only their bits, and leaves arrays longer than it
// expands alone.
#include "quad_reference.h"
#include "response/grid_evaluation.h"
#include "response/grid_kernels.h"
#include "response/shifted_basis.h"
#include "response/unit_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The plain units of every point of a grid of n.
struct grid_units {
  std::vector<double> re;
  std::vector<double> im;
};

grid_units plain_units(int32_t n) {
  std::vector<double> storage(unit_tables_size(n));
  const unit_tables tables = unit_tables_build(n, storage);
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(n));
  grid_units u{std::vector<double>(padded), std::vector<double>(padded)};
  for (int32_t first = 0; first < n; first += plain_units_block) {
    plain_units_of_range(tables, first, std::min(plain_units_block, n - first), u.re.data() + first,
                         u.im.data() + first);
  }
  return u;
}

struct shifted_point {
  complex_value value;
  double bound;
};

// The value and bound of every listed point in the basis of centre.
std::vector<shifted_point> shifted_values(const std::vector<double> &c, double centre,
                                          const grid_units &units,
                                          const std::vector<int32_t> &points) {
  std::vector<double> storage(3 * c.size());
  const shifted_polynomial p = shifted_basis_expand(c, centre, storage);
  std::vector<shifted_point> result;
  for (std::size_t first = 0; first < points.size(); first += shifted_basis_block) {
    const auto count =
        static_cast<int32_t>(std::min<std::size_t>(shifted_basis_block, points.size() - first));
    double re[shifted_basis_block];
    double im[shifted_basis_block];
    double bound[shifted_basis_block];
    shifted_basis_values(p, units.re.data(), units.im.data(), points.data() + first, count, re, im,
                         bound);
    for (int32_t j = 0; j < count; ++j) {
      result.push_back({{re[j], im[j]}, bound[j]});
    }
  }
  return result;
}

// The points of a grid of n that the stage evaluates around centre.
std::vector<int32_t> points_of_centre(const grid_units &units, int32_t n, double centre) {
  std::vector<int32_t> points;
  for (int32_t i = 0; i < n; ++i) {
    if ((units.re[static_cast<std::size_t>(i)] >= 0.0) == (centre > 0.0)) {
      points.push_back(i);
    }
  }
  return points;
}

std::vector<double> product(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> r(a.size() + b.size() - 1, 0.0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      r[i + j] += a[i] * b[j];
    }
  }
  return r;
}

// The product of count conjugate pole pairs at radius r, the first at
// angle first, each next one step further.
std::vector<double> pole_pairs(int count, double r, double first, double step) {
  std::vector<double> c{1.0};
  for (int i = 0; i < count; ++i) {
    c = product(c, {1.0, -2.0 * r * std::cos(first + step * i), r * r});
  }
  return c;
}

std::vector<double> binomial(int order) {
  std::vector<double> c{1.0};
  for (int i = 0; i < order; ++i) {
    c = product(c, {1.0, 1.0});
  }
  return c;
}

class ShiftedBound : public ::testing::TestWithParam<bound_case> {};

class ShiftedNearTheThreshold : public ::testing::TestWithParam<threshold_case> {};

} // namespace

// The bound the stage claims is at least its true error at every point, in
// the basis of the centre the stage gives the point; the largest ratio of
// the two is printed.
TEST_P(ShiftedBound, IsAtLeastTheTrueError) {
  const bound_case &c = GetParam();
  const std::vector<double> coefficients = scaled(c.coefficients);
  const grid_units units = plain_units(c.n);
  double largest_ratio = 0.0;
  for (const double centre : {1.0, -1.0}) {
    SCOPED_TRACE(centre);
    const std::vector<int32_t> points = points_of_centre(units, c.n, centre);
    const std::vector<shifted_point> shifted = shifted_values(coefficients, centre, units, points);
    for (std::size_t j = 0; j < points.size(); ++j) {
      SCOPED_TRACE(points[j]);
      const double error = distance(shifted[j].value, exact_value(coefficients, points[j], c.n));
      ASSERT_GE(shifted[j].bound, error);
      largest_ratio = std::max(largest_ratio, error / shifted[j].bound);
    }
  }
  std::printf("largest true error / bound: %.3g\n", largest_ratio);
}

// The expansion's claim for its coefficients, on which the bound's
// coefficient term rests: each hi_j that the kernel uses lies within
// delta_j = shifted_bound_factor u slack_j of the exact re-expanded
// coefficient d[j], formed here by the same synthetic division in 113-bit
// arithmetic (whose own rounding, at most nc 2^-113 of the sum of the
// magnitudes it adds, is allowed for).
TEST_P(ShiftedBound, SlackCoversTheErrorOfEachCoefficient) {
  const std::vector<double> c = scaled(GetParam().coefficients);
  const std::size_t nc = c.size();
  for (const double centre : {1.0, -1.0}) {
    SCOPED_TRACE(centre);
    std::vector<double> storage(3 * nc);
    const shifted_polynomial p = shifted_basis_expand(c, centre, storage);
    std::vector<quad> exact(c.begin(), c.end());
    std::vector<quad> magnitude(nc);
    for (std::size_t k = 0; k < nc; ++k) {
      magnitude[k] = fabsq(exact[k]);
    }
    for (std::size_t level = 0; level + 1 < nc; ++level) {
      for (std::size_t i = 0; i <= level; ++i) {
        const std::size_t k = nc - 2 - level + i;
        exact[k] += centre * exact[k + 1];
        magnitude[k] += magnitude[k + 1];
      }
    }
    for (std::size_t j = 0; j < nc; ++j) {
      SCOPED_TRACE(j);
      const double error = static_cast<double>(fabsq(exact[j] - p.coefficients[j]));
      const double own_rounding = static_cast<double>(nc * magnitude[j]) * 0x1p-113;
      EXPECT_LE(error, shifted_bound_factor * 0x1p-53 * p.slack[j] + own_rounding);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ShiftedBound,
    ::testing::Values(bound_case{"test_filter_denominator", test_denominator(), 4096},
                      bound_case{"test_filter_numerator", test_numerator(), 777},
                      bound_case{"lowpass_poles_near_one", pole_pairs(6, 0.995, 0.02, 0.03), 1000},
                      bound_case{"bandpass_poles", pole_pairs(5, 0.99, 0.3, 0.02), 1000},
                      bound_case{"highpass_poles_near_minus_one", pole_pairs(8, 0.99, 3.0, -0.02),
                                 1000},
                      bound_case{"zeros_at_minus_one", binomial(10), 1000},
                      bound_case{"random_taps", random_coefficients(30, 7), 1024},
                      bound_case{"one_delay_many_steps",
                                 [] {
                                   std::vector<double> c(40, 0.0);
                                   c.back() = 1.0;
                                   return c;
                                 }(),
                                 1000},
                      bound_case{"roots_at_both_ends_and_a_tiny_term", {-1.0, 1e-300, 1.0}, 777},
                      bound_case{"one_coefficient", {0.75}, 7},
                      // Short filters with a zero near z = 1 or -1 at many points: the value
                      // near the zero is small against every term, so a running sum that
                      // left one term out would fall far below the true error here.
                      bound_case{"two_taps_zero_at_one", {1.0, -1.0}, 32767},
                      bound_case{"two_taps_zero_near_one", {1.0, -(1.0 - 0x1p-30)}, 32767},
                      bound_case{"two_taps_zero_near_minus_one", {1.0, 1.0 - 0x1p-40}, 32767},
                      bound_case{"double_zero_near_one", {1.0, -2.0, 1.0 - 0x1p-44}, 32767},
                      bound_case{"double_zero_near_minus_one", {1.0 - 0x1p-44, 2.0, 1.0}, 32767}),
    [](const ::testing::TestParamInfo<bound_case> &info) { return info.param.name; });

// Points that the plain stage sends on and whose shifted bound lies between
// 1.02 and 1.25 times the acceptance threshold, with the arithmetic's and
// the unit's term of the bound each large enough that halving either one
// would bring the bound under it (found by a search over the grid): the
// shifted value there is off by more than 1e-13, and the evaluation must
// give the exact value instead. A bound with either factor halved would
// accept these points as they are, and this test fails.
TEST_P(ShiftedNearTheThreshold, PointsComeBackExact) {
  const threshold_case &c = GetParam();
  const std::vector<double> coefficients = scaled(c.coefficients);
  const grid_units units = plain_units(c.n);
  const double centre = units.re[static_cast<std::size_t>(c.point)] >= 0.0 ? 1.0 : -1.0;
  const shifted_point shifted = shifted_values(coefficients, centre, units, {c.point}).front();
  const quad_complex exact = exact_value(coefficients, c.point, c.n);
  const double size = modulus(exact);
  ASSERT_GT(distance(shifted.value, exact), 1e-13 * size) << "the shifted value is exact already";
  const double threshold = acceptance_tolerance * std::hypot(shifted.value.re, shifted.value.im);
  EXPECT_GT(shifted.bound, 1.02 * threshold);
  EXPECT_LT(shifted.bound, 1.25 * threshold);
  std::vector<std::byte> workspace(grid_evaluation_workspace_size(c.n, coefficients.size()));
  std::vector<complex_value> values(static_cast<std::size_t>(c.n));
  const int32_t exponent = grid_evaluate(coefficients, workspace, values);
  const complex_value v = values[static_cast<std::size_t>(c.point)];
  EXPECT_LE(distance({std::ldexp(v.re, exponent), std::ldexp(v.im, exponent)}, exact),
            1e-15 * size);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ShiftedNearTheThreshold,
    ::testing::Values(
        threshold_case{"highpass_512_at_467", pole_pairs(8, 0.99, 3.0, -0.02), 512, 467},
        threshold_case{"highpass_777_at_703", pole_pairs(8, 0.99, 3.0, -0.02), 777, 703},
        threshold_case{"highpass_1000_at_905", pole_pairs(8, 0.99, 3.0, -0.02), 1000, 905},
        threshold_case{"bandpass_777_at_98", pole_pairs(5, 0.99, 0.3, 0.02), 777, 98},
        threshold_case{"bandpass_1000_at_126", pole_pairs(5, 0.99, 0.3, 0.02), 1000, 126}),
    [](const ::testing::TestParamInfo<threshold_case> &info) { return info.param.name; });

// With every point marked, the stage stores values only where it clears the
// mark, each within the tolerance of the exact value, leaves the other
// points and the other polynomial's marks as they were, and settles every
// point of the test filter's denominator that the plain stage sends on.
TEST(ShiftedBasisStage, StoresOnlyWhatItAcceptsAndSettlesTheTestFilter) {
  const int32_t n = 777;
  const std::vector<double> c = scaled(test_denominator());
  const grid_units units = plain_units(n);
  std::vector<std::uint8_t> redo_for(static_cast<std::size_t>(n), 3);
  const complex_value untouched{99.0, -99.0};
  std::vector<complex_value> values(static_cast<std::size_t>(n), untouched);
  std::vector<double> scratch(shifted_basis_scratch_size(c.size()));
  shifted_basis_stage(c, units.re.data(), units.im.data(), scratch, redo_for.data(), 1, values);
  std::vector<complex_value> plain(units.re.size());
  std::vector<double> running(units.re.size());
  std::vector<std::uint8_t> plain_marks(units.re.size());
  grid_kernels_chosen().plain_horner(c.data(), static_cast<int32_t>(c.size()), units.re.data(),
                                     units.im.data(), static_cast<int32_t>(units.re.size()),
                                     plain.data(), running.data(), plain_marks.data(), 1);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(redo_for[at] & 2, 2);
    if ((redo_for[at] & 1) == 0) {
      const quad_complex exact = exact_value(c, i, n);
      EXPECT_LE(distance(values[at], exact), acceptance_tolerance * modulus(exact));
    } else {
      EXPECT_EQ(values[at].re, untouched.re);
      EXPECT_EQ(values[at].im, untouched.im);
      EXPECT_LE(plain_error_bound(running[at], units.re[at], units.im[at]),
                acceptance_tolerance * std::hypot(plain[at].re, plain[at].im))
          << "a point the plain stage sends on is left unsettled";
    }
  }
}

TEST(ShiftedBasisStage, LeavesArraysLongerThanItExpands) {
  const int32_t n = 64;
  const std::vector<double> c = scaled(random_coefficients(shifted_basis_longest + 1, 3));
  const grid_units units = plain_units(n);
  std::vector<std::uint8_t> redo_for(static_cast<std::size_t>(n), 1);
  std::vector<complex_value> values(static_cast<std::size_t>(n), complex_value{5.0, 5.0});
  std::vector<double> scratch(shifted_basis_scratch_size(c.size()));
  shifted_basis_stage(c, units.re.data(), units.im.data(), scratch, redo_for.data(), 1, values);
  EXPECT_TRUE(std::all_of(redo_for.begin(), redo_for.end(), [](std::uint8_t r) { return r == 1; }));
  EXPECT_TRUE(std::all_of(values.begin(), values.end(),
                          [](const complex_value &v) { return v.re == 5.0 && v.im == 5.0; }));
}
