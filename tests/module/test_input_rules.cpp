// The host's rules of the box's input (ovro/host/sorvane_input.h) held
// against the module itself, so that the two cannot drift apart: for tables
// of lists, dictionaries and numpoints values, what the rules predict (the
// message ignored or refused, which filter each list describes, how many
// values each list has) is what the box does.
#include "atom_values.h"
#include "box_fixture.h"
#include "sorvane_input.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Both constants are outlet numbers, used to pick the list that came out of that outlet; the other
// four lists are counted but their values are not compared here.
constexpr int64_t magnitude = 0;
constexpr int64_t impulse = 4;
// Serves as the box's numpoints and as the length of each predicted list, so the two sides line
// up. The frequencies are pi * i / 16 for i = 0 to 15, so the last one is 15 pi / 16 and pi itself
// is not reached.
constexpr int64_t points = 16;
constexpr double tolerance = 1e-9;

using Complex = std::complex<double>;

// gtest finds this overload through the namespace of the case types. The constraint limits it to
// types with a name member; without an overload gtest would print the raw bytes of a case,
// pointers included.
template <typename Case>
requires requires(const Case &c) { c.name; }
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

void ignore_list(void *, ovro_outlet *, ovro_symbol *, int64_t, const ovro_atom *) {}

// p[0] + p[1] z^-1 + ... at z = e^jw.
Complex polynomial_at(const std::vector<double> &p, double w) {
  // An empty p gives 0. For p = {1, 1} and w = pi/2 the terms are 1 and -j, so the sum is 1 - j.
  Complex sum = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    sum += p[k] * std::polar(1.0, -w * static_cast<double>(k));
  }
  return sum;
}

// The coefficients of the product of (1 - r z^-1) over the roots, real parts.
std::vector<double> polynomial_of(const std::vector<Complex> &roots) {
  // Starts from the constant polynomial 1, which is also the result when there are no roots. Roots
  // 0.5 and -0.5 take it from {1} to {1, -0.5} and then to {1, 0, -0.25}.
  std::vector<Complex> p{1};
  for (const Complex &r : roots) {
    p.push_back(0);
    // Runs downwards because the product is formed in place: p[k - 1] must still hold the value
    // from before this root when p[k] is updated.
    for (size_t k = p.size() - 1; k > 0; --k) {
      p[k] -= r * p[k - 1];
    }
  }
  // Dropping the imaginary parts loses nothing when complex roots come in conjugate pairs, since
  // they then cancel up to rounding.
  std::vector<double> real;
  std::transform(p.begin(), p.end(), std::back_inserter(real),
                 [](const Complex &c) { return c.real(); });
  return real;
}

// The first count samples of the recursion with a[0] taken as 1.
std::vector<double> impulse_response(const std::vector<double> &b, const std::vector<double> &a,
                                     size_t count) {
  std::vector<double> y(count, 0.0);
  for (size_t n = 0; n < count; ++n) {
    // The input is a single 1 at n = 0, so b[n] is the whole feedforward part, and it is 0 once b
    // has run out. With b = {1, 1} and a = {1, -0.5} the samples are 1, 1.5, 0.75 and so on,
    // halving from there.
    double v = n < b.size() ? b[n] : 0.0;
    // The bound k <= n keeps the index n - k from going below the first sample; earlier outputs
    // count as 0.
    for (size_t k = 1; k < a.size() && k <= n; ++k) {
      v -= a[k] * y[n - k];
    }
    y[n] = v;
  }
  return y;
}

// What the rules say the box sends for a filter: its magnitude list and its
// impulse response.
struct Predicted {
  std::vector<double> magnitude;
  std::vector<double> impulse;
};

Predicted from_coefficients(const std::vector<double> &b, const std::vector<double> &a) {
  Predicted p;
  for (int64_t i = 0; i < points; ++i) {
    const double w = std::numbers::pi * static_cast<double>(i) / static_cast<double>(points);
    // Unlike the impulse response, the magnitude uses a[0] as given. With b = {1} and a = {2, -1}
    // it is 1 / |2 - 1| = 1 at w = 0, while the recursion runs as if a were {1, -1} and yields 1
    // at every sample.
    p.magnitude.push_back(std::abs(polynomial_at(b, w)) / std::abs(polynomial_at(a, w)));
  }
  p.impulse = impulse_response(b, a, points);
  return p;
}

// Meant for readings that describe a filter; the caller deals with ignored and refused ones first.
// Whatever is not marked as coefficients is evaluated from its zeroes, poles and gain.
Predicted from_reading(const SorvaneDictionaryReading &r) {
  if (r.use == SorvaneDictionaryUse::coefficients) {
    return from_coefficients(r.numerator, r.denominator);
  }
  Predicted p;
  for (int64_t i = 0; i < points; ++i) {
    const Complex z =
        std::polar(1.0, std::numbers::pi * static_cast<double>(i) / static_cast<double>(points));
    // The response is the gain times the distances from z to the zeroes, divided by the distances
    // to the poles. A gain of 2, a zero at -1 and a pole at 0.5 give 2 * 2 / 0.5 = 8 at z = 1.
    double value = r.gain;
    for (const Complex &zero : r.zeroes) {
      value *= std::abs(z - zero);
    }
    for (const Complex &pole : r.poles) {
      value /= std::abs(z - pole);
    }
    p.magnitude.push_back(value);
  }
  // The magnitude above always comes from the zeroes and poles on this path, but the impulse
  // response may come from the dictionary's own coefficients, so the two lists can describe
  // different filters.
  if (r.time_source == SorvaneTimeSource::coefficients) {
    p.impulse = impulse_response(r.numerator, r.denominator, points);
    return p;
  }
  // The expansion's numerator, delayed by the zeroes it lacks.
  std::vector<double> b(r.poles.size() - r.zeroes.size(), 0.0);
  // With gain 2, one zero at -1 and two poles, b starts as {0} and becomes {0, 2, 2}. The size
  // difference above is unsigned, so this path needs a reading with at least as many poles as
  // zeroes.
  for (double value : polynomial_of(r.zeroes)) {
    b.push_back(r.gain * value);
  }
  p.impulse = impulse_response(b, polynomial_of(r.poles), points);
  return p;
}

void expect_near_all(const std::vector<double> &actual, const std::vector<double> &expected,
                     const char *what) {
  // Equal sizes are required before the loop indexes both vectors. A failed ASSERT leaves only
  // this helper, so the caller carries on with its next comparison.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    // The tolerance is absolute up to a size of 1 and relative beyond it: an expected 0.01 allows
    // 1e-9, an expected 100 allows 1e-7.
    EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i])))
        << what << " at " << i;
  }
}

class InputRules : public SorvaneBox {
protected:
  void TearDown() override {
    // Registered names outlive the local dictionary handle, and the dictionary cases all use the
    // same name, so each test has to take its own entries away before the next one registers.
    for (const std::string &name : registered) {
      ovro_dictionary_unregister(gensym(name.c_str()));
    }
    SorvaneBox::TearDown();
  }

  void *connected_box() {
    void *box = make_box({sym_atom("@numpoints"), long_atom(points)});
    // gtest's ASSERT macros work only in functions that return void, hence EXPECT in this one.
    EXPECT_NE(box, nullptr);
    for (int64_t i = 0; i < ovro_outlet_count(box); ++i) {
      ovro_outlet_connect(ovro_outlet_get(box, i), &ignore_list, this);
    }
    return box;
  }

  // Registers the entries as the host's "dict" statement does.
  void register_entries(const std::string &name, const std::vector<DictionaryEntry> &entries) {
    ovro_dictionary *d = ovro_dictionary_new();
    for (const DictionaryEntry &entry : entries) {
      const std::vector<ovro_atom> atoms = to_atoms(std::span(entry.values));
      ovro_symbol *key = gensym(entry.key.c_str());
      // The entry's form is kept, not just its values: an array of one value is still appended as
      // an array. Cases such as "gain_in_an_array" depend on that difference. An entry that is no
      // array must hold at least one value, as the first atom is read.
      if (entry.is_array) {
        ovro_dictionary_append_atoms(d, key, static_cast<int64_t>(atoms.size()), atoms.data());
      } else {
        ovro_dictionary_append_atom(d, key, atoms.data());
      }
    }
    ovro_dictionary_register(d, gensym(name.c_str()));
    // This function gives up its own handle once the name is registered; from here on the box and
    // TearDown reach the dictionary by name only.
    dictobj_release(d);
    registered.push_back(name);
  }

  void expect_lists(const Predicted &predicted) {
    // Ends the comparison before last_from looks for lists that were not sent. A filter is
    // expected to yield one list for each of the six outlets.
    ASSERT_EQ(sent.size(), 6u) << "the box sent no filter";
    expect_near_all(last_from(magnitude), predicted.magnitude, "magnitude");
    expect_near_all(last_from(impulse), predicted.impulse, "impulse");
  }

  std::vector<std::string> registered;
};

// ---- lists -----------------------------------------------------------------

struct ListCase {
  // Becomes part of the gtest test name, so it has to be unique within its table and made of
  // letters, digits and underscores.
  const char *name;
  std::vector<Value> values;
};

class ListRules : public InputRules, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListRules, PredictWhatTheBoxSends) {
  const ListCase &c = GetParam();
  void *box = connected_box();
  const std::vector<ovro_atom> atoms = to_atoms(std::span(c.values));
  sent.clear();
  send(box, "list", atoms);
  // The same values go to the box as atoms and to the rule as they are. An empty optional means
  // that the rule expects the box to ignore the list, and then nothing at all may be sent.
  const std::optional<SorvaneCoefficients> biquad = sorvane_read_list(c.values);
  if (!biquad) {
    EXPECT_TRUE(sent.empty());
    return;
  }
  expect_lists(from_coefficients(biquad->numerator, biquad->denominator));
}

// The table holds inputs only. The expected outcome is computed from the rules, so a new case
// needs no result worked out by hand.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListRules,
    ::testing::Values(ListCase{"empty", {}}, ListCase{"four", {0.5, 0.5, 0.0, 0.0}},
                      ListCase{"five", {0.5, 0.5, 0.0, -0.5, 0.25}},
                      ListCase{"five_longs",
                               {int64_t{1}, int64_t{2}, int64_t{1}, int64_t{0}, int64_t{0}}},
                      ListCase{"symbol_taken_as_0", {1.0, std::string("-0.5a"), 0.0, -0.5, 0.0}},
                      ListCase{"scipy_row_of_six", {1.0, 2.0, 1.0, 1.0, -0.5, 0.25}},
                      ListCase{"seven", {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- dictionaries ------------------------------------------------------------

struct DictionaryCase {
  const char *name;
  const char *json;
};

class DictionaryRules : public InputRules, public ::testing::WithParamInterface<DictionaryCase> {};

TEST_P(DictionaryRules, PredictWhatTheBoxDoes) {
  const DictionaryCase &c = GetParam();
  const std::vector<DictionaryEntry> entries = parse_json_dictionary(c.json);
  // The message carries just a name, so the entries must be registered before it is sent. The
  // rules read the same parsed entries, which keeps the JSON parser from making the two sides
  // differ.
  register_entries("rules", entries);
  void *box = connected_box();
  sent.clear();
  send(box, "dictionary", {sym_atom("rules")});
  const SorvaneDictionaryReading reading = sorvane_read_dictionary(entries);
  switch (reading.use) {
  case SorvaneDictionaryUse::ignored:
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(console.empty());
    return;
  case SorvaneDictionaryUse::refused:
    EXPECT_TRUE(sent.empty());
    // Compares the whole console, so a refusal must post exactly this one line and no more.
    EXPECT_EQ(console, std::vector<std::string>{"invalid filter specification"});
    return;
  default:
    EXPECT_TRUE(console.empty());
    expect_lists(from_reading(reading));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryRules,
    ::testing::Values(
        DictionaryCase{"coefficients",
                       R"({"schema": "draskel", "numerator": [1, 1], "denominator": [1, -0.5]})"},
        DictionaryCase{"first_denominator_value_not_1",
                       R"({"schema": "draskel", "numerator": [1], "denominator": [2, -1]})"},
        DictionaryCase{"numbers_as_strings",
                       R"({"schema": "draskel", "numerator": ["1", 0.5], "denominator": [1]})"},
        DictionaryCase{"no_schema", R"({"numerator": [1], "denominator": [1]})"},
        DictionaryCase{"other_schema",
                       R"({"schema": "butter", "numerator": [1], "denominator": [1]})"},
        DictionaryCase{"schema_in_an_array",
                       R"({"schema": ["draskel"], "numerator": [1], "denominator": [1]})"},
        DictionaryCase{"numerator_only", R"({"schema": "draskel", "numerator": [1]})"},
        DictionaryCase{"numerator_not_an_array",
                       R"({"schema": "draskel", "numerator": 1, "denominator": [1]})"},
        DictionaryCase{"scipy_keys",
                       R"({"schema": "draskel", "b": [1], "a": [1], "z": [], "p": [], "k": 1})"},
        DictionaryCase{"zero_pole",
                       R"({"schema": "draskel", "gain": 2, "zeroes": [-1, 0],
                           "poles": [0.5, 0.5, 0.5, -0.5]})"},
        DictionaryCase{"more_zeroes_than_poles",
                       R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0, -1, 0, 0.5, 0],
                           "poles": [0.5, 0.5, 0.5, -0.5]})"},
        DictionaryCase{"odd_pole_values",
                       R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0, -1, 0],
                           "poles": [0.5, 0.5, 0.5, -0.5, 0.3]})"},
        DictionaryCase{"odd_zero_values",
                       R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0, -1],
                           "poles": [0.5, 0.5, 0.5, -0.5]})"},
        DictionaryCase{"one_zero_value",
                       R"({"schema": "draskel", "gain": 1, "zeroes": 0.5, "poles": [0.5, 0]})"},
        DictionaryCase{"own_coefficients_of_n_values",
                       R"({"schema": "draskel", "gain": 1, "zeroes": [-1, 0], "poles": [0.5, 0],
                           "numerator": [1, 1], "denominator": [2, -1]})"},
        DictionaryCase{"own_coefficients_of_other_sizes",
                       R"({"schema": "draskel", "gain": 1, "zeroes": [-1, 0], "poles": [0.5, 0],
                           "numerator": [1], "denominator": [1, -0.9]})"},
        DictionaryCase{"gain_as_a_string",
                       R"({"schema": "draskel", "gain": "2", "zeroes": [0, 0], "poles": [0, 0],
                           "numerator": [1], "denominator": [1, -0.5]})"},
        DictionaryCase{"gain_in_an_array",
                       R"({"schema": "draskel", "gain": [2], "zeroes": [0, 0], "poles": [0, 0]})"},
        DictionaryCase{"no_poles",
                       R"({"schema": "draskel", "gain": 2, "zeroes": [0, 0],
                           "numerator": [1], "denominator": [1, 0.5]})"},
        DictionaryCase{"complex_strings",
                       R"({"schema": "draskel", "gain": 1, "zeroes": ["1+0j"],
                           "poles": ["0.5+0.5j", "0.5-0.5j"]})"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- numpoints ---------------------------------------------------------------

struct PointsCase {
  const char *name;
  int64_t at_creation;
  // Empty means that the attribute is not set again; 0 is a real value to set, which is why this
  // is optional rather than a number with a special meaning.
  std::optional<int64_t> later;
};

class PointsRules : public InputRules, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(PointsRules, PredictTheLengthOfEveryList) {
  const PointsCase &c = GetParam();
  void *box = make_box({sym_atom("@numpoints"), long_atom(c.at_creation)});
  ASSERT_NE(box, nullptr);
  if (c.later) {
    send(box, "numpoints", {long_atom(*c.later)});
  }
  int64_t held = 0;
  // The prediction starts from the value the box holds, not from the one passed in, because
  // creation may replace it: 0 becomes 512 at creation but stays 0 when set later.
  ASSERT_EQ(ovro_attr_getlong(box, "numpoints", &held), OVRO_ERR_NONE);
  sent.clear();
  send_list(box, {1, 0, 0, 0, 0});
  ASSERT_EQ(sent.size(), 6u);
  for (const SentList &list : sent) {
    EXPECT_EQ(static_cast<int64_t>(list.values.size()), sorvane_points_used(held))
        << "outlet " << list.outlet << ", numpoints " << held;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PointsRules,
                         ::testing::Values(PointsCase{"default", 0, std::nullopt},
                                           PointsCase{"one", 1, std::nullopt},
                                           PointsCase{"most", 32767, std::nullopt},
                                           PointsCase{"above_the_most", 40000, std::nullopt},
                                           PointsCase{"below_0", -3, std::nullopt},
                                           PointsCase{"set_to_0_later", 8, 0},
                                           PointsCase{"set_below_0_later", 8, -1},
                                           PointsCase{"set_above_the_most_later", 8, 33000}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
