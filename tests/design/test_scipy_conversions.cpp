// The conversions against NumPy and SciPy: polynomial_roots against
// numpy.roots, expand_design against a 50-digit expansion of SciPy's
// designs (and SciPy's own zpk2tf error beside it), and the state-space
// conversions against zpk2ss and ss2zpk, with round trips.
#include "design/coefficient_expansion.h"
#include "design/polynomial_roots.h"
#include "design/state_space.h"

#include "design_fixtures.h"

#include <gtest/gtest.h>

extern "C" {
#include <quadmath.h>
}

#include <cstdio>
#include <ostream>

namespace {

struct fixture_case {
  std::string name;
  nlohmann::json data;
};

void PrintTo(const fixture_case &c, std::ostream *out) { *out << c.name; }

std::string case_name(const testing::TestParamInfo<fixture_case> &info) { return info.param.name; }

std::vector<fixture_case> named_cases(const std::string &file) {
  std::vector<fixture_case> cases;
  for (const auto &j : read_design_fixture(file)) {
    std::string name = j.contains("name") ? j["name"].get<std::string>()
                                          : j["family"].get<std::string>() + "_" +
                                                j["response"].get<std::string>() + "_" +
                                                std::to_string(j["order"].get<int>());
    cases.push_back({name, j});
  }
  return cases;
}

// numpy.roots's results, as sets. Wilkinson's roots and the Butterworth
// poles' cluster are as ill-conditioned in both: their tolerances are
// wider.
class roots_numpy : public testing::TestWithParam<fixture_case> {};

TEST_P(roots_numpy, match_numpy_roots) {
  const nlohmann::json &j = GetParam().data;
  const std::vector<double> c = j["coefficients"].get<std::vector<double>>();
  const double tolerance = GetParam().name == "wilkinson_8"                  ? 1e-9
                           : GetParam().name == "butterworth_denominator_12" ? 1e-10
                                                                             : 1e-12;
  EXPECT_LE(root_set_error(polynomial_roots(c), roots_of(j["roots"])), tolerance);
}

INSTANTIATE_TEST_SUITE_P(design_conversions, roots_numpy,
                         testing::ValuesIn(named_cases("polynomial_roots.json")), case_name);

TEST(design_roots, empty_zero_and_non_finite_polynomials) {
  EXPECT_TRUE(polynomial_roots({}).empty());
  const std::vector<double> zeros{0.0, 0.0, 0.0};
  EXPECT_TRUE(polynomial_roots(zeros).empty());
  const std::vector<double> constant{0.0, 3.0};
  EXPECT_TRUE(polynomial_roots(constant).empty());
  const std::vector<double> monomial{2.0, 0.0, 0.0};
  EXPECT_EQ(polynomial_roots(monomial), (std::vector<std::complex<double>>{0.0, 0.0}));
  const std::vector<double> bad{1.0, std::numeric_limits<double>::quiet_NaN(), 2.0};
  const auto roots = polynomial_roots(bad);
  ASSERT_EQ(roots.size(), 2U);
  EXPECT_TRUE(std::isnan(roots[0].real()) && std::isnan(roots[1].real()));
}

// The worst relative error of coefficients against exact values given as
// decimal strings, measured in 113-bit floating point; exact zeros need an
// exact zero.
double worst_coefficient_error(const std::vector<double> &ours, const nlohmann::json &exact) {
  if (ours.size() != exact.size()) {
    return std::numeric_limits<double>::infinity();
  }
  double worst = 0.0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const __float128 e = strtoflt128(exact[i].get<std::string>().c_str(), nullptr);
    const __float128 d = static_cast<__float128>(ours[i]) - e;
    if (e == 0) {
      worst = std::max(worst, ours[i] == 0.0 ? 0.0 : std::numeric_limits<double>::infinity());
    } else {
      worst = std::max(worst, static_cast<double>(fabsq(d / e)));
    }
  }
  return worst;
}

// Rounded once from double-double: within half an ulp plus the tiny
// double-double error, i.e. below eps; never worse than SciPy's zpk2tf.
constexpr double expansion_tolerance = std::numeric_limits<double>::epsilon();

class expansion_exact : public testing::TestWithParam<fixture_case> {};

TEST_P(expansion_exact, rounds_the_exact_expansion) {
  const nlohmann::json &j = GetParam().data;
  const coefficient_design ours = expand_design(zpk_of(j));
  ASSERT_EQ(ours.denominator.front(), 1.0);
  const double b = worst_coefficient_error(ours.numerator, j["numerator"]);
  const double a = worst_coefficient_error(ours.denominator, j["denominator"]);
  EXPECT_LE(b, expansion_tolerance);
  EXPECT_LE(a, expansion_tolerance);
  EXPECT_LE(b, std::max(j["scipy_numerator_error"].get<double>(), expansion_tolerance / 2));
  EXPECT_LE(a, std::max(j["scipy_denominator_error"].get<double>(), expansion_tolerance / 2));
}

INSTANTIATE_TEST_SUITE_P(design_conversions, expansion_exact,
                         testing::ValuesIn(named_cases("expansions.json")), case_name);

// The worst errors of ours and of SciPy's zpk2tf over the fixture, as the
// README quotes them.
TEST(design_expansion_table, worst_errors_against_scipy) {
  double ours_worst = 0.0;
  double scipy_worst = 0.0;
  std::string ours_case;
  std::string scipy_case;
  const auto cases = named_cases("expansions.json");
  for (const fixture_case &c : cases) {
    const coefficient_design ours = expand_design(zpk_of(c.data));
    const double e = std::max(worst_coefficient_error(ours.numerator, c.data["numerator"]),
                              worst_coefficient_error(ours.denominator, c.data["denominator"]));
    const double s = std::max(c.data["scipy_numerator_error"].get<double>(),
                              c.data["scipy_denominator_error"].get<double>());
    if (e > ours_worst) {
      ours_worst = e;
      ours_case = c.name;
    }
    if (s > scipy_worst) {
      scipy_worst = s;
      scipy_case = c.name;
    }
  }
  std::printf("%zu designs: worst coefficient error expand_design %.2e (%s), zpk2tf %.2e (%s)\n",
              cases.size(), ours_worst, ours_case.c_str(), scipy_worst, scipy_case.c_str());
  EXPECT_LE(ours_worst, expansion_tolerance);
  EXPECT_LT(ours_worst, scipy_worst);
}

TEST(design_expansion, empty_design_is_its_gain) {
  const coefficient_design tf = expand_design({{}, {}, 2.5});
  EXPECT_EQ(tf.numerator, std::vector<double>{2.5});
  EXPECT_EQ(tf.denominator, std::vector<double>{1.0});
}

class state_space_scipy : public testing::TestWithParam<fixture_case> {};

// zpk2ss's matrices (our expansion is the exact one rounded, SciPy's
// within a few ulps of it).
TEST_P(state_space_scipy, matches_zpk2ss) {
  const nlohmann::json &j = GetParam().data;
  const state_space ours = zpk_to_state_space(zpk_of(j));
  ASSERT_EQ(static_cast<std::size_t>(ours.order) * ours.order, j["a"].size());
  EXPECT_LE(coefficient_difference(ours.a, j["a"].get<std::vector<double>>()), 1e-13);
  EXPECT_LE(coefficient_difference(ours.b, j["b"].get<std::vector<double>>()), 0.0);
  EXPECT_LE(coefficient_difference(ours.c, j["c"].get<std::vector<double>>()), 1e-13);
  EXPECT_LE(relative_error(ours.d, j["d"].get<double>()), 1e-13);
}

// The numerators of two designs, expanded, against each other: the
// zeroes themselves are as ill-conditioned as their multiplicity makes them
// (a triple zero at -1 moves by eps^(1/3) in SciPy as here), the
// polynomial is not.
double numerator_difference(const zpk_design &ours, const zpk_design &theirs) {
  return coefficient_difference(expand_design(ours).numerator, expand_design(theirs).numerator);
}

// ss2zpk of SciPy's matrices, and the round trip zpk -> ss -> zpk.
TEST_P(state_space_scipy, matches_ss2zpk_and_round_trips) {
  const nlohmann::json &j = GetParam().data;
  const state_space theirs{static_cast<int>(j["b"].size()), j["a"].get<std::vector<double>>(),
                           j["b"].get<std::vector<double>>(), j["c"].get<std::vector<double>>(),
                           j["d"].get<double>()};
  const zpk_design back = state_space_to_zpk(theirs);
  const zpk_design scipy_back = zpk_of(j["ss_zpk"]);
  EXPECT_EQ(back.zeroes.size(), scipy_back.zeroes.size());
  EXPECT_LE(numerator_difference(back, scipy_back), 1e-10);
  EXPECT_LE(root_set_error(back.poles, scipy_back.poles), 1e-8);

  const zpk_design original = zpk_of(j);
  const zpk_design round_trip = state_space_to_zpk(zpk_to_state_space(original));
  EXPECT_EQ(round_trip.zeroes.size(), original.zeroes.size());
  EXPECT_LE(numerator_difference(round_trip, original), 1e-10);
  EXPECT_LE(root_set_error(round_trip.poles, original.poles), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(design_conversions, state_space_scipy,
                         testing::ValuesIn(named_cases("state_space.json")), case_name);

// Fewer zeroes than poles: the numerator is padded in front, D is 0 and
// the round trip gives the zeroes and the gain back. No poles: order 0.
TEST(design_state_space, strictly_proper_and_static_systems) {
  const zpk_design design{{{-0.5, 0.0}}, {{0.5, 0.25}, {0.5, -0.25}, {-0.25, 0.0}}, 3.0};
  const state_space system = zpk_to_state_space(design);
  ASSERT_EQ(system.order, 3);
  EXPECT_EQ(system.d, 0.0);
  EXPECT_EQ(system.c, (std::vector<double>{0.0, 3.0, 1.5}));
  const zpk_design back = state_space_to_zpk(system);
  EXPECT_LE(root_set_error(back.zeroes, design.zeroes), 1e-14);
  EXPECT_LE(root_set_error(back.poles, design.poles), 1e-14);
  EXPECT_LE(relative_error(back.gain, design.gain), 1e-14);

  const state_space fixed = zpk_to_state_space({{}, {}, 2.0});
  EXPECT_EQ(fixed.order, 0);
  EXPECT_TRUE(fixed.a.empty() && fixed.b.empty() && fixed.c.empty());
  EXPECT_EQ(fixed.d, 2.0);
  const zpk_design fixed_back = state_space_to_zpk(fixed);
  EXPECT_TRUE(fixed_back.zeroes.empty() && fixed_back.poles.empty());
  EXPECT_EQ(fixed_back.gain, 2.0);
}

} // namespace
