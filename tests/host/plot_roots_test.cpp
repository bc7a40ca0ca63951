// Roots for the pole-zero panel: polynomial roots from companion matrices
// against polynomials with known roots, and the merging of repeated roots
// into marks with their counts.
#include "plot_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
