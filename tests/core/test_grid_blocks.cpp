// Evaluation a block of points at a time: the coefficient and zero-pole
// evaluations of each block give, at every point, the bits that the
// evaluation of the whole grid gives, whatever the block size (a multiple
// of the lanes or not, one point) and whichever stages the points take.
#include "comb_power.h"
#include "input/test_filter.h"
#include "response/grid_evaluation.h"
#include "response/root_products.h"
#include "windowed_sinc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs each filter case twice, once over the whole grid into reference arrays and then in pieces
// for each entry of block_sizes, and compares the two point by point. Coefficient cases go through
// CoefficientBlocks and root cases through ZeroPoleBlocks, which follow the same steps: size a
// workspace, start the blocks once, evaluate from point 0 upwards, compare. The smallest grid has
// 1300 points and the largest block 1024, so even the largest block needs at least two calls.
struct coefficient_case {
  const char *name;
  std::vector<double> numerator;
  std::vector<double> denominator;
  int32_t n;
};

void PrintTo(const coefficient_case &c, std::ostream *os) { *os << c.name; }

// Both sets of bits equal, NaN included.
bool same_bits(const complex_value &a, const complex_value &b) {
  // Comparing bit patterns also tells +0 from -0, which == on doubles would treat as equal.
  return std::bit_cast<std::uint64_t>(a.re) == std::bit_cast<std::uint64_t>(b.re) &&
         std::bit_cast<std::uint64_t>(a.im) == std::bit_cast<std::uint64_t>(b.im);
}

// With n = 3001, blocks of 1000 leave a last block of one point, and blocks of 257 leave one of
// 174.
constexpr int32_t block_sizes[] = {1024, 1000, 257, 8, 1};

// count coefficients decaying from 1 with random signs and sizes: a long
// array whose values far from 0 the plain stage cannot vouch for.
std::vector<double> random_taps(int count, unsigned seed) {
  // count must be at least 1, because c[0] is written unconditionally at the end.
  std::vector<double> c(static_cast<std::size_t>(count));
  unsigned state = seed;
  for (int k = 0; k < count; ++k) {
    // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same taps on every run.
    state = state * 1664525U + 1013904223U;
    // The top 24 bits divided by 2^24 lie in [0, 1), so draw lies in [-0.5, 0.5).
    const double draw = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    c[static_cast<std::size_t>(k)] = draw * std::exp(-4.0 * k / count);
  }
  c[0] = 1.0;
  return c;
}

} // namespace

class CoefficientBlocks : public ::testing::TestWithParam<coefficient_case> {};

TEST_P(CoefficientBlocks, EveryBlockSizeGivesTheBitsOfTheWholeGrid) {
  const coefficient_case &c = GetParam();
  const auto size = static_cast<std::size_t>(c.n);
  // One workspace serves both polynomials, so it is sized for the longer of the two.
  const std::size_t longest = std::max(c.numerator.size(), c.denominator.size());
  std::vector<std::byte> whole_workspace(grid_evaluation_workspace_size(c.n, longest));
  std::vector<complex_value> b(size), a(size);
  const grid_filter_exponents e =
      grid_evaluate_filter(c.numerator, c.denominator, whole_workspace, b, a);
  for (const int32_t block : block_sizes) {
    SCOPED_TRACE(block);
    std::vector<std::byte> workspace(grid_block_workspace_size(c.n, block, longest));
    const grid_blocks blocks = grid_blocks_start(c.n, block, longest, workspace);
    // The fill of 99 makes a point that no block writes show up as a mismatch.
    std::vector<complex_value> bb(size, {99.0, 99.0}), ab(size, {99.0, 99.0});
    for (int32_t first = 0; first < c.n; first += block) {
      const auto at = static_cast<std::size_t>(first);
      // The last block is cut to the points that remain, so the subspans never run past the
      // arrays.
      const auto count = static_cast<std::size_t>(std::min(block, c.n - first));
      const grid_filter_exponents eb = grid_evaluate_filter_block(
          blocks, c.numerator, c.denominator, first, std::span(bb).subspan(at, count),
          std::span(ab).subspan(at, count));
      // The values are scaled by a power of two, so equal bits mean equal results only if each
      // block also reports the exponents of the whole grid.
      EXPECT_EQ(eb.numerator, e.numerator);
      EXPECT_EQ(eb.denominator, e.denominator);
    }
    for (std::size_t i = 0; i < size; ++i) {
      // ASSERT ends the test at the first differing point, which avoids one failure message per
      // point.
      ASSERT_TRUE(same_bits(bb[i], b[i])) << "numerator at " << i;
      ASSERT_TRUE(same_bits(ab[i], a[i])) << "denominator at " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, CoefficientBlocks,
    ::testing::Values(
        coefficient_case{"test_filter",
                         {numerator_double.begin(), numerator_double.end()},
                         {denominator_double.begin(), denominator_double.end()},
                         3001},
        coefficient_case{"comb_power_near_the_shifted_basis", comb_power(8, 4), {1.0}, 2048},
        coefficient_case{"comb_power_to_fixed_point", comb_power(64, 8), {1.0}, 3000},
        coefficient_case{"long_arrays_through_the_transform", windowed_sinc(1501, 0.1),
                         random_taps(300, 5), 2048},
        coefficient_case{
            "not_finite", {1.0, std::numeric_limits<double>::infinity(), 0.5}, {1.0, -0.5}, 1500}),
    [](const auto &info) { return std::string(info.param.name); });

struct zero_pole_case {
  const char *name;
  // Roots are stored as consecutive pairs, real part then imaginary part, so the number of roots
  // is half the length.
  std::vector<double> zeroes;
  std::vector<double> poles;
  int32_t n;
};

void PrintTo(const zero_pole_case &c, std::ostream *os) { *os << c.name; }

class ZeroPoleBlocks : public ::testing::TestWithParam<zero_pole_case> {};

TEST_P(ZeroPoleBlocks, EveryBlockSizeGivesTheBitsOfTheWholeGrid) {
  const zero_pole_case &c = GetParam();
  const auto size = static_cast<std::size_t>(c.n);
  const std::size_t zero_count = c.zeroes.size() / 2;
  const std::size_t pole_count = c.poles.size() / 2;
  std::vector<double> whole_workspace(zero_pole_workspace_size(c.n));
  std::vector<complex_value> z(size), p(size);
  std::vector<double> exponents(size);
  grid_zero_pole_products(c.zeroes, zero_count, c.poles, pole_count, whole_workspace, z, p,
                          exponents);
  for (const int32_t block : block_sizes) {
    SCOPED_TRACE(block);
    std::vector<double> workspace(zero_pole_block_workspace_size(c.n, block));
    const zero_pole_blocks blocks = zero_pole_blocks_start(c.n, block, workspace);
    std::vector<complex_value> zb(size, {99.0, 99.0}), pb(size, {99.0, 99.0});
    // Here the exponents come one per point, not one per polynomial, so they are cut into blocks
    // and compared like the values.
    std::vector<double> eb(size, 99.0);
    for (int32_t first = 0; first < c.n; first += block) {
      const auto at = static_cast<std::size_t>(first);
      const auto count = static_cast<std::size_t>(std::min(block, c.n - first));
      grid_zero_pole_products_block(blocks, c.zeroes, zero_count, c.poles, pole_count, first,
                                    std::span(zb).subspan(at, count),
                                    std::span(pb).subspan(at, count),
                                    std::span(eb).subspan(at, count));
    }
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_TRUE(same_bits(zb[i], z[i])) << "zero product at " << i;
      ASSERT_TRUE(same_bits(pb[i], p[i])) << "pole product at " << i;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(eb[i]), std::bit_cast<std::uint64_t>(exponents[i]))
          << "exponent at " << i;
    }
  }
}

// Eight zeroes on the circle at grid points and poles just inside it: the
// points near them take the double-double products; a root that is not
// finite makes every point the textbook product.
std::vector<double> zeroes_on_grid_points(int32_t n) {
  std::vector<double> roots;
  for (int32_t k = 0; k < 8; ++k) {
    // For n = 2000 the angles fall on points 3, 128, 253 and so on up to 878. Modulo 8 these are
    // 3, 0, 5, 2, 7, 4, 1 and 6, so blocks of 8 meet a root at every position within a block.
    const double angle = std::numbers::pi * (125.0 * k + 3.0) / static_cast<double>(n);
    roots.push_back(std::cos(angle));
    roots.push_back(std::sin(angle));
  }
  return roots;
}

// The grid size passed to zeroes_on_grid_points must equal the case's n, 2000 here, or the zeroes
// would miss the grid points.
INSTANTIATE_TEST_SUITE_P(Roots, ZeroPoleBlocks,
                         ::testing::Values(zero_pole_case{"near_the_circle",
                                                          zeroes_on_grid_points(2000),
                                                          {0.999, 0.01, 0.999, -0.01, -0.5, 0.25},
                                                          2000},
                                           zero_pole_case{
                                               "not_finite",
                                               {0.5, std::numeric_limits<double>::quiet_NaN()},
                                               {0.25, 0.0},
                                               1300}),
                         [](const auto &info) { return std::string(info.param.name); });
