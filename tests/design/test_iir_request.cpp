// The checks of an IIR design request, and the shape and the gains that
// every design must have whatever SciPy says: root counts, conjugate
// symmetry, unit gain in the passband's reference point.
#include "design/iir_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Refused where the design reads the value and accepted where it does not; the two request tables
// use it both ways.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The text is matched as a part of the description, so the wording around it may change without
// breaking the test.
struct bad_request_case {
  const char *name;
  iir_request request;
  const char *problem; // a part of the expected description
};

void PrintTo(const bad_request_case &c, std::ostream *out) { *out << c.name; }

class request_bad : public testing::TestWithParam<bad_request_case> {};

// Only the problem reported is looked at, so a row with several faults also fixes the order of the
// checks.
TEST_P(request_bad, names_the_first_problem) {
  const std::string problem = iir_request_problem(GetParam().request);
  EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
}

using fam = iir_family;
using resp = filter_response;

// Each row but the last has one fault. The last has three, order 0, a negative attenuation and
// falling edges, and expects the order to be named first. NaN and infinite values expect "finite",
// not the range text that 0 and 1 get. An attenuation of 4000 dB is a power ratio of 10^400,
// beyond the largest double of about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    design_iir, request_bad,
    testing::Values(
        bad_request_case{"order_zero", {fam::butterworth, resp::lowpass, 0, 0, {0.5, 0}}, "order"},
        bad_request_case{
            "order_negative", {fam::chebyshev1, resp::lowpass, -3, 1, {0.5, 0}}, "order"},
        bad_request_case{"order_above_limit",
                         {fam::butterworth, resp::lowpass, iir_order_limit + 1, 0, {0.5, 0}},
                         "order"},
        bad_request_case{
            "edge_zero", {fam::butterworth, resp::lowpass, 2, 0, {0.0, 0}}, "between 0 and 1"},
        bad_request_case{
            "edge_one", {fam::butterworth, resp::highpass, 2, 0, {1.0, 0}}, "between 0 and 1"},
        bad_request_case{
            "edge_negative", {fam::butterworth, resp::lowpass, 2, 0, {-0.2, 0}}, "between 0 and 1"},
        bad_request_case{"edge_nan", {fam::butterworth, resp::lowpass, 2, 0, {nan, 0}}, "finite"},
        bad_request_case{
            "edge_infinite", {fam::butterworth, resp::lowpass, 2, 0, {inf, 0}}, "finite"},
        bad_request_case{"upper_edge_one",
                         {fam::butterworth, resp::bandpass, 2, 0, {0.2, 1.0}},
                         "between 0 and 1"},
        bad_request_case{
            "upper_edge_nan", {fam::butterworth, resp::bandstop, 2, 0, {0.2, nan}}, "finite"},
        bad_request_case{
            "band_edges_equal", {fam::butterworth, resp::bandpass, 2, 0, {0.3, 0.3}}, "below"},
        bad_request_case{
            "band_edges_falling", {fam::butterworth, resp::bandstop, 2, 0, {0.6, 0.3}}, "below"},
        bad_request_case{"ripple_zero",
                         {fam::chebyshev1, resp::lowpass, 2, 0, {0.5, 0}},
                         "passband ripple must be above 0"},
        bad_request_case{"ripple_negative",
                         {fam::chebyshev1, resp::lowpass, 2, -1, {0.5, 0}},
                         "passband ripple must be above 0"},
        bad_request_case{"ripple_nan",
                         {fam::chebyshev1, resp::lowpass, 2, nan, {0.5, 0}},
                         "passband ripple must be finite"},
        bad_request_case{
            "ripple_too_small", {fam::chebyshev1, resp::lowpass, 2, 1e-300, {0.5, 0}}, "too small"},
        bad_request_case{"attenuation_zero",
                         {fam::chebyshev2, resp::highpass, 2, 0, {0.5, 0}},
                         "stopband attenuation must be above 0"},
        bad_request_case{"attenuation_infinite",
                         {fam::chebyshev2, resp::highpass, 2, inf, {0.5, 0}},
                         "stopband attenuation must be finite"},
        bad_request_case{"attenuation_too_large",
                         {fam::chebyshev2, resp::bandpass, 2, 4000, {0.2, 0.5}},
                         "too large"},
        bad_request_case{
            "order_before_edges", {fam::chebyshev2, resp::bandpass, 0, -1, {0.5, 0.2}}, "order"}),
    [](const testing::TestParamInfo<bad_request_case> &info) {
      return std::string(info.param.name);
    });

struct good_request_case {
  const char *name;
  iir_request request;
};

void PrintTo(const good_request_case &c, std::ostream *out) { *out << c.name; }

// The counterpart of request_bad: an empty description is the sign of a valid request, the same
// sign design_shape asserts before it designs.
class request_good : public testing::TestWithParam<good_request_case> {};

// Valid requests, at their limits, are accepted; values that only band
// designs or only Chebyshev designs read are ignored by the others.
TEST_P(request_good, has_no_problem) { EXPECT_EQ(iir_request_problem(GetParam().request), ""); }

// The rows put NaN or an out-of-order edge where the design does not read it, or sit close to a
// limit. 3000 dB is a power ratio of 10^300, which still fits in a double, where the 4000 dB of
// the refused row does not.
INSTANTIATE_TEST_SUITE_P(
    design_iir, request_good,
    testing::Values(good_request_case{"butterworth_ignores_decibels",
                                      {fam::butterworth, resp::lowpass, 1, nan, {0.5, 0}}},
                    good_request_case{"lowpass_ignores_second_edge",
                                      {fam::chebyshev1, resp::lowpass, 3, 1, {0.5, nan}}},
                    good_request_case{"highpass_ignores_second_edge",
                                      {fam::chebyshev2, resp::highpass, 3, 40, {0.5, 0.1}}},
                    good_request_case{
                        "order_limit",
                        {fam::butterworth, resp::bandstop, iir_order_limit, 0, {0.1, 0.9}}},
                    good_request_case{"edges_near_limits",
                                      {fam::chebyshev2, resp::bandpass, 4, 60, {1e-6, 1 - 1e-6}}},
                    good_request_case{"large_attenuation",
                                      {fam::chebyshev2, resp::lowpass, 8, 3000, {0.5, 0}}}),
    [](const testing::TestParamInfo<good_request_case> &info) {
      return std::string(info.param.name);
    });

// |H(z)| from the roots: well conditioned at any order, unlike the
// expanded coefficients.
double magnitude_at(const zpk_design &design, std::complex<double> z) {
  // Starts from the gain, multiplies by the distance to each zero and divides by the distance to
  // each pole. For gain 2, a zero at -1 and a pole at 0.5, the value at z = 1 is 2 * 2 / 0.5 = 8.
  // z must not be a pole; the callers pass 1 and -1, on the unit circle, while the poles are
  // expected inside it.
  std::complex<double> value = design.gain;
  for (const auto &zero : design.zeroes) {
    value *= z - zero;
  }
  for (const auto &pole : design.poles) {
    value /= z - pole;
  }
  return std::abs(value);
}

// The decibels are the passband ripple for Chebyshev type 1 and the stopband attenuation for type
// 2; Butterworth ignores them, hence the 0 in its rows.
struct shape_case {
  iir_family family;
  filter_response response;
  double decibels;
};

void PrintTo(const shape_case &c, std::ostream *out) {
  *out << static_cast<int>(c.family) << "/" << static_cast<int>(c.response) << "/" << c.decibels;
}

// Combine pairs each shape with each order and hands the test a tuple, which gtest prints element
// by element, using the PrintTo above for the shape.
class design_shape : public testing::TestWithParam<std::tuple<shape_case, int>> {};

// Root counts, conjugate pairs, poles inside the unit circle, and the gain
// at the passband's reference point: 1 (0 dB) at z = 1 for lowpass, z = -1
// for highpass, z = -1 and 1 for bandstop, and the peak for bandpass no
// more than 1; Chebyshev type 1 of even order sits at -ripple there.
TEST_P(design_shape, has_the_counts_and_gains_of_its_kind) {
  const auto [shape, order] = GetParam();
  // One pair of edges serves all four responses, because lowpass and highpass read only the first,
  // 0.3.
  const iir_request request{shape.family, shape.response, order, shape.decibels, {0.3, 0.6}};
  ASSERT_EQ(iir_request_problem(request), "");
  const zpk_design design = design_iir(request);
  const bool band =
      shape.response == filter_response::bandpass || shape.response == filter_response::bandstop;
  // The band transformations turn each root of the lowpass prototype into two, so a bandpass of
  // order 5 has 10 poles and 10 zeroes.
  const std::size_t count = static_cast<std::size_t>(band ? 2 * order : order);
  ASSERT_EQ(design.poles.size(), count);
  ASSERT_EQ(design.zeroes.size(), count);
  for (const auto &pole : design.poles) {
    // Strictly below 1: a pole on the circle would make the filter ring for ever.
    EXPECT_LT(std::abs(pole), 1.0);
  }
  // For each root, finds the distance from its conjugate to the nearest root of the set, and
  // returns the largest such distance. A real root is its own conjugate and gives 0; a complex
  // root without a partner gives a large value.
  const auto conjugate_mismatch = [](const std::vector<std::complex<double>> &roots) {
    double worst = 0;
    for (const auto &r : roots) {
      // Starting at infinity makes the first distance win whatever its size.
      double nearest = inf;
      for (const auto &s : roots) {
        nearest = std::min(nearest, std::abs(std::conj(r) - s));
      }
      worst = std::max(worst, nearest);
    }
    return worst;
  };
  EXPECT_LT(conjugate_mismatch(design.poles), 1e-12);
  EXPECT_LT(conjugate_mismatch(design.zeroes), 1e-12);

  // The prototype's gain at the reference point depends on the Chebyshev polynomial at 0, which is
  // 0 for odd orders, giving gain 1, and 1 or -1 for even orders, giving the bottom of the ripple.
  // A ripple of 1 dB at order 2 gives 10^(-1/20), about 0.891.
  const double reference = shape.family == iir_family::chebyshev1 && order % 2 == 0
                               ? std::pow(10.0, -shape.decibels / 20.0)
                               : 1.0;
  // z = 1 is frequency 0 and z = -1 the Nyquist frequency, so each case looks at the ends of the
  // band that the response passes, or, for bandpass, blocks.
  switch (shape.response) {
  case filter_response::lowpass:
    EXPECT_NEAR(magnitude_at(design, 1.0), reference, 1e-9);
    break;
  case filter_response::highpass:
    EXPECT_NEAR(magnitude_at(design, -1.0), reference, 1e-9);
    break;
  case filter_response::bandstop:
    EXPECT_NEAR(magnitude_at(design, 1.0), reference, 1e-9);
    EXPECT_NEAR(magnitude_at(design, -1.0), reference, 1e-9);
    break;
  // The Butterworth bandpass has zeroes at both 1 and -1, so the gain there is 0. This would not
  // hold for an even-order Chebyshev type 2 bandpass, whose gain at the ends is its stopband
  // level, 0.01 for 40 dB.
  case filter_response::bandpass:
    EXPECT_NEAR(magnitude_at(design, 1.0), 0.0, 1e-9);
    EXPECT_NEAR(magnitude_at(design, -1.0), 0.0, 1e-9);
    break;
  }
}

// Both arrays are indexed by enumerator value, so their order must follow the enumerations. The
// decibels are not part of the name: two rows with the same family and response would produce
// duplicate test names, which gtest refuses.
std::string shape_name(const testing::TestParamInfo<std::tuple<shape_case, int>> &info) {
  static const char *families[] = {"butterworth", "chebyshev1", "chebyshev2"};
  static const char *responses[] = {"lowpass", "highpass", "bandpass", "bandstop"};
  const auto [shape, order] = info.param;
  return std::string(families[static_cast<int>(shape.family)]) + "_" +
         responses[static_cast<int>(shape.response)] + "_" + std::to_string(order);
}

// Ten shapes at six orders make 60 tests. Odd and even orders are both needed, as the Chebyshev
// type 1 reference differs between them, and order 1 covers a design with a single real pole.
INSTANTIATE_TEST_SUITE_P(
    design_iir, design_shape,
    testing::Combine(testing::Values(shape_case{fam::butterworth, resp::lowpass, 0},
                                     shape_case{fam::butterworth, resp::highpass, 0},
                                     shape_case{fam::butterworth, resp::bandpass, 0},
                                     shape_case{fam::butterworth, resp::bandstop, 0},
                                     shape_case{fam::chebyshev1, resp::lowpass, 1},
                                     shape_case{fam::chebyshev1, resp::highpass, 0.5},
                                     shape_case{fam::chebyshev1, resp::bandstop, 3},
                                     shape_case{fam::chebyshev2, resp::lowpass, 40},
                                     shape_case{fam::chebyshev2, resp::highpass, 60},
                                     shape_case{fam::chebyshev2, resp::bandstop, 30}),
                     testing::Values(1, 2, 5, 8, 40, iir_order_limit)),
    shape_name);

} // namespace
