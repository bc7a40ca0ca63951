// Tests of FIR design by the window method: the taps against
// scipy.signal.firwin (the fixture fixtures/firwin.json) over the four
// responses, every window and tap counts 1 to 51; the request problems.
#include "design/fir_design.h"
#include "fixture_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Turns the fixture's response name into the enumerator. An unknown name throws, and since
// fixture_cases runs while gtest registers the suite, that happens before a test starts.
filter_response response_named(const std::string &name) {
  if (name == "lowpass") {
    return filter_response::lowpass;
  }
  if (name == "highpass") {
    return filter_response::highpass;
  }
  if (name == "bandpass") {
    return filter_response::bandpass;
  }
  if (name == "bandstop") {
    return filter_response::bandstop;
  }
  throw std::runtime_error("unknown response " + name);
}

// One firwin fixture entry. The name becomes part of the gtest test name, so it must be unique and
// hold only letters, digits and underscores.
struct fir_case {
  std::string name;
  fir_request request;
  std::vector<double> expected;
};

// Found by gtest through argument-dependent lookup, so a failure shows the case's name and not a
// dump of its bytes.
void PrintTo(const fir_case &c, std::ostream *os) { *os << c.name; }

std::vector<fir_case> fixture_cases() {
  std::vector<fir_case> cases;
  const nlohmann::json fixture = read_fixture("firwin.json");
  for (const auto &entry : fixture.at("firwin")) {
    const std::string response = entry.at("response");
    const std::string kind = entry.at("kind");
    const double beta = entry.at("beta");
    const std::vector<double> edges = entry.at("edges");
    const int taps = entry.at("taps");
    // Both edges are read with at(), which throws if one is absent: lowpass and highpass entries
    // need a second edge too, although the design of these responses does not use it.
    fir_request request{response_named(response),
                        taps,
                        {window_kind_named(kind), beta},
                        {edges.at(0), edges.at(1)}};
    // Beta shapes only the Kaiser window, so only there does it tell two cases apart.
    const std::string window = kind == "kaiser" ? kind + "_beta_" + beta_name(beta) : kind;
    // The first edge enters the name in hundredths, cut and not rounded: 0.25 gives 25, while 0.29
    // * 100 falls just below 29 and gives 28. The second edge is left out, so entries that differ
    // only in it would clash.
    const std::string name = response + "_" + std::to_string(static_cast<int>(edges[0] * 100)) +
                             "_" + window + "_" + std::to_string(taps);
    cases.push_back({name, request, entry.at("values")});
  }
  return cases;
}

class design_fir_taps : public testing::TestWithParam<fir_case> {};

TEST_P(design_fir_taps, match_scipy_firwin) {
  const fir_case &c = GetParam();
  ASSERT_EQ(fir_request_problem(c.request), "");
  const std::vector<double> taps = design_fir(c.request);
  // Stops the test on a mismatch, because the loop below indexes both vectors by the same i.
  ASSERT_EQ(taps.size(), c.expected.size());
  for (std::size_t i = 0; i < taps.size(); ++i) {
    EXPECT_NEAR(taps[i], c.expected[i], 1e-12) << "tap " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(scipy, design_fir_taps, testing::ValuesIn(fixture_cases()),
                         [](const testing::TestParamInfo<fir_case> &info) {
                           return info.param.name;
                         });

// The gain at the centre of the first passband is 1 after scaling, also for
// the longest filter.
TEST(design_fir_gain, is_one_at_the_scale_frequency_at_the_tap_limit) {
  // The scale frequency is the centre of the band, (0.2 + 0.4) / 2 = 0.3 of the Nyquist frequency,
  // the 0.3 in the cosine below.
  const fir_request request{
      filter_response::bandpass, fir_taps_limit, {window_kind::hamming}, {0.2, 0.4}};
  ASSERT_EQ(fir_request_problem(request), "");
  const std::vector<double> taps = design_fir(request);
  ASSERT_EQ(taps.size(), static_cast<std::size_t>(fir_taps_limit));
  // The taps are symmetric about alpha, which falls between two taps when the count is even.
  const double alpha = 0.5 * (fir_taps_limit - 1);
  double gain = 0;
  for (std::size_t i = 0; i < taps.size(); ++i) {
    // Measured from alpha, the sine parts of tap i and its mirror cancel, so the cosine sum alone
    // is the signed gain at 0.3 and no complex arithmetic is needed.
    gain += taps[i] * std::cos(M_PI * (static_cast<double>(i) - alpha) * 0.3);
  }
  EXPECT_NEAR(gain, 1.0, 1e-12);
}

// An empty expected text marks a valid request. The test needs this split, because find("")
// matches at position 0 of every string and would let any problem text pass.
struct problem_case {
  std::string name;
  fir_request request;
  std::string expected; // a word the problem text must contain
};

void PrintTo(const problem_case &c, std::ostream *os) { *os << c.name; }

class design_fir_problem : public testing::TestWithParam<problem_case> {};

TEST_P(design_fir_problem, is_described) {
  const problem_case &c = GetParam();
  const std::string problem = fir_request_problem(c.request);
  if (c.expected.empty()) {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
  }
}

// Serves two purposes in the table: refused where a value is read, and accepted as the second edge
// of a lowpass, which shows that the check leaves that edge alone.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr filter_response lowpass = filter_response::lowpass;
constexpr filter_response highpass = filter_response::highpass;
constexpr filter_response bandpass = filter_response::bandpass;
constexpr filter_response bandstop = filter_response::bandstop;
// The symmetry is left to its default, which must be symmetric, since the periodic_window row
// expects a refusal.
constexpr window_shape hamming{window_kind::hamming};

// Even counts fail for highpass and bandstop because symmetric taps of even count have no gain at
// the Nyquist frequency: for 8 taps alpha is 3.5 and each cosine of pi (i - 3.5) is 0. A symmetric
// Hann or Bartlett window of two taps is 0, 0, which leaves nothing to scale to 1; three Hann taps
// are 0, 1, 0 and pass.
INSTANTIATE_TEST_SUITE_P(
    cases, design_fir_problem,
    testing::Values(
        problem_case{"lowpass_valid", {lowpass, 8, hamming, {0.3, nan}}, ""},
        problem_case{"one_tap_valid", {highpass, 1, hamming, {0.3, 0}}, ""},
        problem_case{"tap_limit_valid", {bandstop, fir_taps_limit, hamming, {0.3, 0.4}}, ""},
        problem_case{"no_taps", {lowpass, 0, hamming, {0.3, 0}}, "tap count"},
        problem_case{"negative_taps", {lowpass, -5, hamming, {0.3, 0}}, "tap count"},
        problem_case{
            "too_many_taps", {lowpass, fir_taps_limit + 1, hamming, {0.3, 0}}, "tap count"},
        problem_case{"highpass_even", {highpass, 8, hamming, {0.3, 0}}, "odd"},
        problem_case{"bandstop_even", {bandstop, 8, hamming, {0.3, 0.5}}, "odd"},
        problem_case{"bandpass_even_valid", {bandpass, 8, hamming, {0.3, 0.5}}, ""},
        problem_case{"edge_zero", {lowpass, 9, hamming, {0.0, 0}}, "between 0 and 1"},
        problem_case{"edge_one", {highpass, 9, hamming, {1.0, 0}}, "between 0 and 1"},
        problem_case{"edge_negative", {lowpass, 9, hamming, {-0.2, 0}}, "between 0 and 1"},
        problem_case{"edge_nan", {lowpass, 9, hamming, {nan, 0}}, "between 0 and 1"},
        problem_case{"edge_infinite", {lowpass, 9, hamming, {infinity, 0}}, "between 0 and 1"},
        problem_case{"second_edge_one", {bandpass, 9, hamming, {0.3, 1.0}}, "between 0 and 1"},
        problem_case{"second_edge_nan", {bandstop, 9, hamming, {0.3, nan}}, "between 0 and 1"},
        problem_case{"edges_equal", {bandpass, 9, hamming, {0.3, 0.3}}, "rise"},
        problem_case{"edges_falling", {bandstop, 9, hamming, {0.5, 0.3}}, "rise"},
        problem_case{
            "kaiser_negative", {lowpass, 9, {window_kind::kaiser, -1.0}, {0.3, 0}}, "beta"},
        problem_case{"kaiser_nan", {lowpass, 9, {window_kind::kaiser, nan}, {0.3, 0}}, "beta"},
        problem_case{
            "kaiser_infinite", {lowpass, 9, {window_kind::kaiser, infinity}, {0.3, 0}}, "beta"},
        problem_case{"periodic_window",
                     {lowpass, 9, {window_kind::hann, 0, window_symmetry::periodic}, {0.3, 0}},
                     "symmetric"},
        problem_case{"hann_two_taps", {lowpass, 2, {window_kind::hann}, {0.3, 0}}, "no gain"},
        problem_case{
            "bartlett_two_taps", {bandpass, 2, {window_kind::bartlett}, {0.3, 0.6}}, "no gain"},
        problem_case{"hann_three_taps_valid", {lowpass, 3, {window_kind::hann}, {0.3, 0}}, ""}),
    [](const testing::TestParamInfo<problem_case> &info) { return info.param.name; });

} // namespace
