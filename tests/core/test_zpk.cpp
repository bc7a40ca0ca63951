// Tests of the zero-pole-gain model: root expansion, the record built from
// interleaved values, and the expansion onto the host allocator.
#include "zpk/poly_from_roots.h"
#include "zpk/zpk_filter.h"

#include <ovro/ovro.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Owns the two arrays that zpk_to_coefficients hands over.
struct expansion {
  // Null until run fills them, so the destructor has defined pointers to pass on even when a run
  // yields no arrays.
  double *numerator = nullptr;
  double *denominator = nullptr;
  // Starts at -1, which no expansion reports, so a test that expects 0 proves that the call wrote
  // the count.
  int32_t numerator_count = -1;
  int32_t denominator_count = -1;

  expansion() = default;
  // Two copies would free the same arrays twice.
  expansion(const expansion &) = delete;
  expansion &operator=(const expansion &) = delete;
  ~expansion() {
    sysmem_freeptr(numerator);
    sysmem_freeptr(denominator);
  }

  // Call once per object: a second run would overwrite the pointers without freeing the first
  // arrays.
  void run(const zpk_filter *record) {
    zpk_to_coefficients(record, gensym(""), &numerator, &numerator_count, &denominator,
                        &denominator_count);
  }
  // Valid only after run, as the initial count of -1 makes no range. A null array with count 0
  // gives an empty vector.
  std::vector<double> b() const { return {numerator, numerator + numerator_count}; }
  std::vector<double> a() const { return {denominator, denominator + denominator_count}; }
};

// The counts passed on are numbers of doubles, not of roots: {0.5, 0.25, -0.5, 0} goes in as 4 and
// makes two roots.
zpk_filter *make_record(const std::vector<double> &zeroes, const std::vector<double> &poles,
                        double gain) {
  return zpk_new(zeroes.data(), static_cast<int32_t>(zeroes.size()), poles.data(),
                 static_cast<int32_t>(poles.size()), gain);
}

void expect_near_all(const std::vector<double> &actual, const std::vector<double> &expected) {
  // Ends only this helper on a mismatch, before the loop could index past the shorter list; the
  // calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-12) << "index " << i;
  }
}

struct expansion_case {
  // Becomes the suffix of the test's name, so it must be unique and free of spaces and
  // punctuation.
  std::string name;
  std::vector<double> zeroes; // interleaved real and imaginary parts
  std::vector<double> poles;
  double gain;
  // Lowest power of 1/z first, with the gain multiplied in; the denominator leaves the gain out
  // and starts with 1.
  std::vector<double> numerator;
  std::vector<double> denominator;
};

class ZpkExpansion : public ::testing::TestWithParam<expansion_case> {};

TEST_P(ZpkExpansion, GivesCoefficientsInPowersOfZInverse) {
  const expansion_case &c = GetParam();
  zpk_filter *record = make_record(c.zeroes, c.poles, c.gain);
  ASSERT_NE(record, nullptr);
  expansion e;
  e.run(record);
  // Freed before the arrays are read, so the results must not depend on the record's storage.
  zpk_free(record);
  ASSERT_NE(e.numerator, nullptr);
  ASSERT_NE(e.denominator, nullptr);
  expect_near_all(e.b(), c.numerator);
  expect_near_all(e.a(), c.denominator);
}

// ConjugatePairs: zeroes j and -j give z^2 + 1, so {1, 0, 1}; poles 0.5 + 0.5j and 0.5 - 0.5j give
// z^2 - z + 0.5. ImaginaryPartDropped: a lone zero at j with gain 3 gives 3 and -3j, of which the
// real parts 3 and 0 remain. FewerZeroesThanPoles: the lists keep their own lengths, 2 and 3,
// without padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZpkExpansion,
    ::testing::Values(
        expansion_case{"NoRoots", {}, {}, 2.0, {2.0}, {1.0}},
        expansion_case{"OneZeroOnePole", {-1, 0}, {0.5, 0}, 0.25, {0.25, 0.25}, {1.0, -0.5}},
        expansion_case{
            "ConjugatePairs", {0, 1, 0, -1}, {0.5, 0.5, 0.5, -0.5}, 1.0, {1, 0, 1}, {1, -1, 0.5}},
        expansion_case{"DoubleZeroAtMinusOne",
                       {-1, 0, -1, 0},
                       {0, 0, 0, 0},
                       0.25,
                       {0.25, 0.5, 0.25},
                       {1, 0, 0}},
        expansion_case{"ThreeRealZeroes",
                       {1, 0, 2, 0, 3, 0},
                       {0, 0, 0, 0, 0, 0},
                       1.0,
                       {1, -6, 11, -6},
                       {1, 0, 0, 0}},
        expansion_case{"ImaginaryPartDropped", {0, 1}, {0, 0}, 3.0, {3, 0}, {1, 0}},
        expansion_case{"NegativeGainTurnsNumeratorOnly",
                       {-1, 0},
                       {0.5, 0},
                       -0.25,
                       {-0.25, -0.25},
                       {1.0, -0.5}},
        expansion_case{
            "FewerZeroesThanPoles", {-1, 0}, {0.5, 0, -0.5, 0}, 1.0, {1, 1}, {1, 0, -0.25}},
        expansion_case{"OddCountDropsLastValue", {-1, 0, 7}, {0.5, 0, 9}, 1.0, {1, 1}, {1, -0.5}}),
    [](const auto &info) { return info.param.name; });

TEST(ZpkNew, SplitsInterleavedValuesIntoRoots) {
  const std::vector<double> values = {0.5, 0.25, -0.5, 0};
  zpk_filter *record = make_record(values, {}, 1.0);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->zeroes.size(), 2u);
  EXPECT_EQ(record->zeroes[0].re, 0.5);
  EXPECT_EQ(record->zeroes[0].im, 0.25);
  EXPECT_EQ(record->zeroes[1].re, -0.5);
  EXPECT_EQ(record->zeroes[1].im, 0.0);
  EXPECT_TRUE(record->poles.empty());
  EXPECT_EQ(record->gain, 1.0);
  zpk_free(record);
}

TEST(ZpkNew, CountsOfZeroOrLessGiveNoRoots) {
  const double values[] = {1.0, 2.0};
  // A count of 1 is half a pair and makes no root; -2 must not be taken for a huge unsigned size.
  for (const int32_t count : {0, 1, -2}) {
    SCOPED_TRACE(count);
    zpk_filter *record = zpk_new(values, count, values, count, 1.0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->zeroes.empty());
    EXPECT_TRUE(record->poles.empty());
    zpk_free(record);
  }
}

TEST(ZpkNew, KeepsCopiesOfTheCallersValues) {
  std::vector<double> zeroes = {0.25, 0.75};
  zpk_filter *record = make_record(zeroes, zeroes, 1.0);
  ASSERT_NE(record, nullptr);
  // The same length is written over the same storage, so a record that had only kept the pointer
  // would now read 9.0.
  zeroes.assign(zeroes.size(), 9.0);
  EXPECT_EQ(record->zeroes[0].re, 0.25);
  EXPECT_EQ(record->poles[0].im, 0.75);
  zpk_free(record);
}

TEST(PolyFromRoots, OverwritesWhateverTheCoefficientsHeld) {
  // Seven stale entries against the two that one root needs: the size must shrink and no 5.0 may
  // leak into the result.
  std::vector<complex_value> coefficients(7, complex_value{5.0, 5.0});
  const std::vector<complex_value> roots = {{2.0, 0.0}};
  poly_from_roots(roots, coefficients);
  ASSERT_EQ(coefficients.size(), 2u);
  EXPECT_EQ(coefficients[0].re, 1.0);
  EXPECT_EQ(coefficients[0].im, 0.0);
  EXPECT_EQ(coefficients[1].re, -2.0);
  EXPECT_EQ(coefficients[1].im, 0.0);
}

// The imaginary parts survive at this stage; only the expansion to real coefficients drops them.
TEST(PolyFromRoots, KeepsComplexCoefficients) {
  // (z - j)(z - 1) = z^2 - (1 + j) z + j
  std::vector<complex_value> coefficients;
  const std::vector<complex_value> roots = {{0.0, 1.0}, {1.0, 0.0}};
  poly_from_roots(roots, coefficients);
  ASSERT_EQ(coefficients.size(), 3u);
  EXPECT_EQ(coefficients[1].re, -1.0);
  EXPECT_EQ(coefficients[1].im, -1.0);
  EXPECT_EQ(coefficients[2].re, 0.0);
  EXPECT_EQ(coefficients[2].im, 1.0);
}

// The NaN zero spoils only the coefficient it enters: the leading 1 and the denominator, built
// from the poles alone, stay finite.
TEST(ZpkToCoefficients, PassesNonFiniteValuesThrough) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  zpk_filter *record = make_record({nan, 0}, {0.5, 0}, 1.0);
  ASSERT_NE(record, nullptr);
  expansion e;
  e.run(record);
  zpk_free(record);
  ASSERT_EQ(e.numerator_count, 2);
  EXPECT_EQ(e.numerator[0], 1.0);
  EXPECT_TRUE(std::isnan(e.numerator[1]));
  EXPECT_EQ(e.denominator[1], -0.5);
}

TEST(ZpkToCoefficients, NullRecordGivesNoArrays) {
  expansion e;
  e.run(nullptr);
  EXPECT_EQ(e.numerator, nullptr);
  EXPECT_EQ(e.denominator, nullptr);
  EXPECT_EQ(e.numerator_count, 0);
  EXPECT_EQ(e.denominator_count, 0);
}

// Every host allocation of the expansion made to fail in turn, until one
// run gets through: no arrays, counts 0, nothing left allocated.
TEST(ZpkToCoefficients, SurvivesEveryHostAllocationFailure) {
  zpk_filter *record = make_record({-1, 0}, {0.5, 0}, 1.0);
  ASSERT_NE(record, nullptr);
  bool succeeded = false;
  // Request k fails in round k, so the loop ends at the first k beyond the number of host
  // allocations one expansion makes.
  for (int64_t k = 1; !succeeded; ++k) {
    SCOPED_TRACE(k);
    // Taken with the record already built, so its own blocks, if any, count equally before and
    // after.
    const int64_t live = ovro_sysmem_live_blocks();
    {
      ovro_sysmem_fail_request(k);
      expansion e;
      e.run(record);
      // Reset before the checks, so that the failure is confined to the expansion.
      ovro_sysmem_fail_request(0);
      // The numerator alone decides; the other branch then catches a denominator left behind
      // without it.
      succeeded = e.numerator != nullptr;
      if (succeeded) {
        EXPECT_GT(k, 1) << "the first host allocation never failed";
        EXPECT_EQ(e.numerator_count, 2);
        EXPECT_EQ(e.denominator_count, 2);
      } else {
        EXPECT_EQ(e.denominator, nullptr);
        EXPECT_EQ(e.numerator_count, 0);
        EXPECT_EQ(e.denominator_count, 0);
      }
    }
    // Compared after the inner scope has closed, when the destructor has freed the arrays of a
    // successful run; whatever remains is a leak.
    EXPECT_EQ(ovro_sysmem_live_blocks(), live);
  }
  zpk_free(record);
}

} // namespace
