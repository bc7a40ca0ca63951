// Tests of the window functions against scipy.signal.get_window (the
// fixture fixtures/windows.json): every kind, both symmetries, lengths 1 to
// 63; Kaiser windows of large beta against mpmath; the beta problems.
#include "design/windows.h"
#include "fixture_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct window_case {
  std::string name;
  window_shape shape;
  std::vector<double> expected;
};

void PrintTo(const window_case &c, std::ostream *os) { *os << c.name; }

// The SciPy windows, then the mpmath Kaiser windows (names mpmath_...).
std::vector<window_case> fixture_cases() {
  std::vector<window_case> cases;
  const nlohmann::json fixture = read_fixture("windows.json");
  for (const char *source : {"windows", "exact_kaiser"}) {
    for (const auto &entry : fixture.at(source)) {
      const std::string kind = entry.at("kind");
      const double beta = entry.at("beta");
      const bool periodic = entry.at("periodic");
      const std::vector<double> values = entry.at("values");
      std::string name = std::string(source) == "windows" ? kind : "mpmath_" + kind;
      if (kind == "kaiser") {
        name += "_beta_" + beta_name(beta);
      }
      name += (periodic ? "_periodic_" : "_symmetric_") + std::to_string(values.size());
      cases.push_back({name,
                       {window_kind_named(kind), beta,
                        periodic ? window_symmetry::periodic : window_symmetry::symmetric},
                       values});
    }
  }
  return cases;
}

class design_window : public testing::TestWithParam<window_case> {};

// The cosine sums and Bartlett follow numpy's arithmetic and agree to an
// ulp of 1. Kaiser agrees to a few ulps of each value: each is within about
// 4 eps of the exact ratio at the same argument, SciPy's within about 2;
// values that underflow to subnormal numbers are held to the smallest
// normal number.
TEST_P(design_window, matches_reference) {
  const window_case &c = GetParam();
  std::vector<double> w(c.expected.size(), std::numeric_limits<double>::quiet_NaN());
  fill_window(c.shape, w);
  constexpr double eps = std::numeric_limits<double>::epsilon();
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double tolerance =
        c.shape.kind == window_kind::kaiser
            ? 8 * eps * std::abs(c.expected[i]) + std::numeric_limits<double>::min()
            : eps;
    EXPECT_NEAR(w[i], c.expected[i], tolerance) << "index " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(fixtures, design_window, testing::ValuesIn(fixture_cases()),
                         [](const testing::TestParamInfo<window_case> &info) {
                           return info.param.name;
                         });

TEST(design_window_empty, writes_nothing) {
  std::vector<double> none;
  fill_window({window_kind::hann}, none);
  EXPECT_TRUE(none.empty());
}

// SciPy's Kaiser window overflows to NaN above beta ~ 700; this one stays
// finite, symmetric, 1 in the middle and in [0, 1] for any finite beta.
TEST(design_window_kaiser, huge_beta_stays_finite) {
  for (const double beta : {1e5, 1e300}) {
    std::vector<double> w(101);
    fill_window({window_kind::kaiser, beta}, w);
    EXPECT_EQ(w[50], 1.0) << "beta " << beta;
    for (std::size_t i = 0; i < w.size(); ++i) {
      EXPECT_TRUE(std::isfinite(w[i]) && w[i] >= 0 && w[i] <= 1) << "beta " << beta << " " << i;
      EXPECT_EQ(w[i], w[100 - i]) << "beta " << beta << " " << i;
    }
  }
}

struct problem_case {
  std::string name;
  window_shape shape;
  bool valid;
};

void PrintTo(const problem_case &c, std::ostream *os) { *os << c.name; }

class design_window_problem : public testing::TestWithParam<problem_case> {};

TEST_P(design_window_problem, is_found) {
  const problem_case &c = GetParam();
  const std::string problem = window_problem(c.shape);
  if (c.valid) {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find("beta"), std::string::npos) << problem;
  }
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    cases, design_window_problem,
    testing::Values(problem_case{"kaiser_zero", {window_kind::kaiser, 0.0}, true},
                    problem_case{"kaiser_large", {window_kind::kaiser, 1e6}, true},
                    problem_case{"kaiser_negative", {window_kind::kaiser, -0.5}, false},
                    problem_case{"kaiser_infinite", {window_kind::kaiser, infinity}, false},
                    problem_case{"kaiser_nan", {window_kind::kaiser, nan}, false},
                    problem_case{"hann_ignores_beta", {window_kind::hann, nan}, true}),
    [](const testing::TestParamInfo<problem_case> &info) { return info.param.name; });

} // namespace
