// Roots for the pole-zero panel: polynomial roots from companion matrices
// against polynomials with known roots, and the merging of repeated roots
// into marks with their counts, close ones and those that the polynomial
// confirms.
#include "plot_roots.h"

#include "input/test_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

bool before(Complex a, Complex b) {
  return std::pair(a.real(), a.imag()) < std::pair(b.real(), b.imag());
}

struct RootsCase {
  const char *name;
  std::vector<double> coefficients;
  std::vector<Complex> roots; // in order of real, then imaginary part
};

class PolynomialRoots : public ::testing::TestWithParam<RootsCase> {};

TEST_P(PolynomialRoots, AreTheKnownRoots) {
  std::vector<Complex> found = polynomial_roots(GetParam().coefficients);
  std::sort(found.begin(), found.end(), before);
  const std::vector<Complex> &expected = GetParam().roots;
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_NEAR(std::abs(found[i] - expected[i]), 0, 1e-12) << i << ": " << found[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Polynomials, PolynomialRoots,
    ::testing::Values(RootsCase{"Constant", {2}, {}}, RootsCase{"Linear", {2, -1}, {0.5}},
                      RootsCase{"TwoReal", {1, -3, 2}, {1, 2}},
                      RootsCase{"ComplexPair", {1, 0, 1}, {{0, -1}, {0, 1}}},
                      RootsCase{"LeadingZeroesLowerTheDegree", {0, 0, 1, -1}, {1}},
                      RootsCase{"TrailingZeroesAreExactlyZero", {1, -1, 0, 0}, {0, 0, 1}},
                      RootsCase{"NotMonic", {4, 0, -1}, {-0.5, 0.5}},
                      RootsCase{"Cubic", {1, -6, 11, -6}, {1, 2, 3}},
                      RootsCase{"AllZero", {0, 0, 0}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct MergeCase {
  const char *name;
  std::vector<Complex> roots;
  std::vector<Complex> marks;
  std::vector<int64_t> counts;
};

class MergeRepeated : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRepeated, GroupsRootsAPlotCannotTellApart) {
  const std::vector<RootMark> marks = merge_repeated(GetParam().roots);
  ASSERT_EQ(marks.size(), GetParam().marks.size());
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_NEAR(std::abs(marks[i].value - GetParam().marks[i]), 0, 1e-15) << i;
    EXPECT_EQ(marks[i].count, GetParam().counts[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roots, MergeRepeated,
    ::testing::Values(MergeCase{"None", {}, {}, {}},
                      MergeCase{"Exact", {-1, 0.5, -1, -1}, {-1, 0.5}, {3, 1}},
                      MergeCase{"CloseAtTheirMean", {{1, 1e-4}, {1, -1e-4}}, {1}, {2}},
                      MergeCase{"Apart", {0.5, 0.502}, {0.5, 0.502}, {1, 1}},
                      // The distance grows with the size of the roots.
                      MergeCase{"FarOut", {100, 100.05}, {100.025}, {2}}),
    [](const auto &info) { return std::string(info.param.name); });

// The eigenvalues of a fourfold root spread by about 1e-4; they are one mark
// close to the root.
TEST(RepeatedRootFromCoefficients, IsOneMarkWithItsCount) {
  const std::vector<Complex> roots = polynomial_roots(std::vector<double>{1, 4, 6, 4, 1});
  const std::vector<RootMark> marks = merge_repeated(roots);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].count, 4);
  EXPECT_NEAR(std::abs(marks[0].value - Complex(-1)), 0, 1e-9);
}

std::vector<double> power_of(std::vector<double> factor, int power) {
  std::vector<double> product{1};
  for (int i = 0; i < power; ++i) {
    std::vector<double> next(product.size() + factor.size() - 1, 0.0);
    for (size_t a = 0; a < product.size(); ++a) {
      for (size_t b = 0; b < factor.size(); ++b) {
        next[a + b] += product[a] * factor[b];
      }
    }
    product = next;
  }
  return product;
}

std::vector<double> times(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> product(a.size() + b.size() - 1, 0.0);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      product[i + j] += a[i] * b[j];
    }
  }
  return product;
}

struct MarksCase {
  const char *name;
  std::vector<double> coefficients;
  std::vector<Complex> marks; // in order of real, then imaginary part
  std::vector<int64_t> counts;
  double accuracy;
};

class PolynomialRootMarks : public ::testing::TestWithParam<MarksCase> {};

// The eigenvalues of an m-fold root spread by about the m-th root of the
// rounding error, far beyond the merge distance, yet are one mark at their
// mean; distinct roots, however close, stay apart.
TEST_P(PolynomialRootMarks, JoinRepeatedRootsAndKeepDistinctOnes) {
  const MarksCase &c = GetParam();
  std::vector<RootMark> marks = polynomial_root_marks(c.coefficients);
  std::sort(marks.begin(), marks.end(),
            [](const RootMark &a, const RootMark &b) { return before(a.value, b.value); });
  ASSERT_EQ(marks.size(), c.marks.size());
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_NEAR(std::abs(marks[i].value - c.marks[i]), 0, c.accuracy)
        << i << ": " << marks[i].value;
    EXPECT_EQ(marks[i].count, c.counts[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Polynomials, PolynomialRootMarks,
    ::testing::Values(
        MarksCase{"Eightfold", power_of({1, 1}, 8), {-1}, {8}, 1e-9},
        MarksCase{"Twelvefold", power_of({1, 1}, 12), {-1}, {12}, 1e-9},
        MarksCase{"Twentyfold", power_of({1, 1}, 20), {-1}, {20}, 1e-9},
        MarksCase{"TwoRepeatedRoots",
                  times(power_of({1, -0.5}, 6), power_of({1, 0.5}, 5)),
                  {-0.5, 0.5},
                  {5, 6},
                  1e-6},
        MarksCase{"CloseButDistinct",
                  times(times({1, -0.5}, {1, -0.51}), {1, -0.52}),
                  {0.5, 0.51, 0.52},
                  {1, 1, 1},
                  1e-9},
        // Beside the sevenfold root, the eigenvalue of 1.05 itself is only
        // good to 4e-5.
        MarksCase{"RepeatedBesideADistinctRoot",
                  times(power_of({1, -1}, 7), {1, -1.05}),
                  {1, 1.05},
                  {7, 1},
                  1e-4},
        MarksCase{"ExactZeroes", times(power_of({1, 1}, 2), {1, 0, 0}), {-1, 0}, {2, 2}, 1e-9}),
    [](const auto &info) { return std::string(info.param.name); });

// The test filter's coefficients, were a script to send them: its twenty
// zeroes at -1 are one mark, its twenty distinct poles twenty.
TEST(PolynomialRootMarks, TheTestFilterHasATwentyfoldZeroAndTwentyPoles) {
  const std::vector<RootMark> zeroes = polynomial_root_marks(numerator_double);
  ASSERT_EQ(zeroes.size(), 1u);
  EXPECT_EQ(zeroes[0].count, 20);
  EXPECT_NEAR(std::abs(zeroes[0].value - Complex(-1)), 0, 1e-9);
  const std::vector<RootMark> poles = polynomial_root_marks(denominator_double);
  EXPECT_EQ(poles.size(), 20u);
  for (const RootMark &pole : poles) {
    EXPECT_EQ(pole.count, 1);
    EXPECT_LT(std::abs(pole.value), 1);
  }
}

} // namespace
