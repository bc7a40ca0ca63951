// design_iir, zpk_to_sections and sections_to_zpk against SciPy's iirfilter,
// zpk2sos and sos2zpk (fixtures/iir_designs.json): every family and
// response at orders 1 to 30 and 40 (64 too for lowpass and bandstop), and
// a table of the worst errors.
#include "design/biquad_sections.h"
#include "design/iir_design.h"

#include "design_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>

namespace {

// Measures design_iir, zpk_to_sections and sections_to_zpk against results stored in one JSON
// fixture. A fixture entry becomes an iir_request, the request a design, and the design three
// error figures; the per-case test and the summary table share that path through errors_of. The
// section tests take the stored zeroes, poles, gain or rows as their input instead of our own
// design, so a difference in the design step can't show up there. The tests share no mutable state
// and can run in any order.
iir_family family_of(const std::string &name) {
  return name == "butterworth"  ? iir_family::butterworth
         : name == "chebyshev1" ? iir_family::chebyshev1
                                : iir_family::chebyshev2;
}

// The last arm takes whatever the first three don't match, so bandstop is never compared by name;
// a further response needs its own arm before it.
filter_response response_of(const std::string &name) {
  return name == "lowpass"    ? filter_response::lowpass
         : name == "highpass" ? filter_response::highpass
         : name == "bandpass" ? filter_response::bandpass
                              : filter_response::bandstop;
}

struct design_case {
  std::string name;
  nlohmann::json data;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// design_case.
void PrintTo(const design_case &c, std::ostream *out) { *out << c.name; }

// Every case, or only those that carry sos2zpk's result.
std::vector<design_case> design_cases(bool with_sections_zpk = false) {
  std::vector<design_case> cases;
  for (const auto &j : read_design_fixture("iir_designs.json")) {
    if (with_sections_zpk && !j.contains("sections_zpk")) {
      continue;
    }
    // Butterworth, lowpass and order 4 give butterworth_lowpass_4. The name becomes the test's
    // suffix, which GoogleTest wants unique and free of spaces and dashes.
    cases.push_back({j["family"].get<std::string>() + "_" + j["response"].get<std::string>() + "_" +
                         std::to_string(j["order"].get<int>()),
                     j});
  }
  return cases;
}

// Both edges are read whatever the response, so a lowpass or highpass entry needs two numbers in
// edges as well.
iir_request request_of(const nlohmann::json &j) {
  return {family_of(j["family"]),
          response_of(j["response"]),
          j["order"].get<int>(),
          j["decibels"].get<double>(),
          {j["edges"][0].get<double>(), j["edges"][1].get<double>()}};
}

struct design_errors {
  double zeroes, poles, gain;
};

design_errors errors_of(const nlohmann::json &j) {
  const iir_request request = request_of(j);
  const zpk_design ours = design_iir(request);
  const zpk_design theirs = zpk_of(j);
  return {root_set_error(ours.zeroes, theirs.zeroes), root_set_error(ours.poles, theirs.poles),
          relative_error(ours.gain, theirs.gain)};
}

// Bounds the gain as well as the roots, both per case and in the table.
constexpr double root_tolerance = 1e-12;

class design_scipy : public testing::TestWithParam<design_case> {};

TEST_P(design_scipy, design_matches_iirfilter) {
  const nlohmann::json &j = GetParam().data;
  ASSERT_EQ(iir_request_problem(request_of(j)), "");
  const design_errors e = errors_of(j);
  EXPECT_LE(e.zeroes, root_tolerance);
  EXPECT_LE(e.poles, root_tolerance);
  EXPECT_LE(e.gain, root_tolerance);
}

// The same design through zpk2sos: the same sections in the same order,
// each coefficient within 1e-10 of its row's largest.
TEST_P(design_scipy, sections_match_zpk2sos) {
  const nlohmann::json &j = GetParam().data;
  // Starting from SciPy's own zeroes and poles leaves only pairing, order and scaling to compare.
  const std::vector<biquad_section> ours = zpk_to_sections(zpk_of(j));
  const auto &theirs = j["sections"];
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t s = 0; s < ours.size(); ++s) {
    const auto &row = theirs[s];
    // A row holds b0 b1 b2 a0 a1 a2, hence the 3 + i below. Scaling by the largest coefficient
    // gives a zero coefficient a usable bound: for 1, -2, 1 all three may differ by 2e-10.
    double b_scale = 0.0;
    double a_scale = 0.0;
    for (int i = 0; i < 3; ++i) {
      b_scale = std::max(b_scale, std::abs(row[i].get<double>()));
      a_scale = std::max(a_scale, std::abs(row[3 + i].get<double>()));
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_LE(std::abs(ours[s].b[i] - row[i].get<double>()), 1e-10 * b_scale)
          << "section " << s << " b" << i;
      EXPECT_LE(std::abs(ours[s].a[i] - row[3 + i].get<double>()), 1e-10 * a_scale)
          << "section " << s << " a" << i;
    }
  }
}

// sos2zpk of SciPy's sections (in the fixture for orders 1 to 6). The sections' double roots (at -1
// or +1) are as ill-conditioned as any: about sqrt(eps) apart in both.
class design_scipy_sections : public testing::TestWithParam<design_case> {};

TEST_P(design_scipy_sections, sections_zpk_matches_sos2zpk) {
  const nlohmann::json &j = GetParam().data;
  std::vector<biquad_section> sections;
  for (const auto &row : j["sections"]) {
    sections.push_back({{row[0], row[1], row[2]}, {row[3], row[4], row[5]}});
  }
  const zpk_design ours = sections_to_zpk(sections);
  const zpk_design theirs = zpk_of(j["sections_zpk"]);
  // sqrt(eps) is about 1.5e-8, so 1e-7 leaves a double zero some six times that distance.
  EXPECT_LE(root_set_error(ours.zeroes, theirs.zeroes), 1e-7);
  EXPECT_LE(root_set_error(ours.poles, theirs.poles), 1e-12);
  EXPECT_LE(relative_error(ours.gain, theirs.gain), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(design_iir, design_scipy, testing::ValuesIn(design_cases()),
                         [](const testing::TestParamInfo<design_case> &info) {
                           return info.param.name;
                         });

// The filter matters: the test indexes sections_zpk in a const JSON object, which requires the key
// to exist.
INSTANTIATE_TEST_SUITE_P(design_iir, design_scipy_sections, testing::ValuesIn(design_cases(true)),
                         [](const testing::TestParamInfo<design_case> &info) {
                           return info.param.name;
                         });

// The worst relative errors per family and response over all orders,
// printed as the table the README quotes.
TEST(design_iir_scipy_table, worst_errors_per_family_and_response) {
  std::map<std::string, design_errors> worst;
  std::map<std::string, int> counts;
  for (const design_case &c : design_cases()) {
    const std::string key =
        c.data["family"].get<std::string>() + " " + c.data["response"].get<std::string>();
    const design_errors e = errors_of(c.data);
    // Inserts a row of zeros the first time a key is seen and otherwise returns the row already
    // there, so the maxima build up in place.
    design_errors &w = worst.try_emplace(key, design_errors{0, 0, 0}).first->second;
    w = {std::max(w.zeroes, e.zeroes), std::max(w.poles, e.poles), std::max(w.gain, e.gain)};
    ++counts[key];
  }
  // Three families times four responses; a combination lost from the fixture fails here instead of
  // quietly shortening the table.
  ASSERT_EQ(worst.size(), 12U);
  std::printf("%-24s %6s %10s %10s %10s\n", "family response", "cases", "zeroes", "poles", "gain");
  for (const auto &[key, w] : worst) {
    std::printf("%-24s %6d %10.2e %10.2e %10.2e\n", key.c_str(), counts[key], w.zeroes, w.poles,
                w.gain);
    EXPECT_LE(std::max({w.zeroes, w.poles, w.gain}), root_tolerance) << key;
  }
}

} // namespace
