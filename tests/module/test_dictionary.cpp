// Behaviour tests of the "dictionary" message through the host: which lists
// are sent and in which order, when the zero-pole expansion runs, the
// refusals, and that every dictionary describes one consistent filter.
#include "box/sorvane.h"
#include "box_fixture.h"
#include "json_dictionary.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int64_t magnitude = 0;
constexpr int64_t phase = 1;
constexpr int64_t phase_delay = 2;
constexpr int64_t group_delay = 3;
constexpr int64_t impulse = 4;
constexpr int64_t step = 5;
const std::vector<int64_t> all_outlets = {magnitude,   phase,   phase_delay,
                                          group_delay, impulse, step};
// Lists leave from the highest outlet down, so outlet n is at index 5 - n when all six are sent;
// the checks below index by that.
const std::vector<int64_t> right_to_left = {step,        impulse, group_delay,
                                            phase_delay, phase,   magnitude};

// Compared with the whole console line, so the text must match the box's message exactly.
constexpr const char *invalid = "invalid filter specification";

// Test cases print as their names.
template <typename Case>
requires requires(const Case &c) { c.name; }
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Only its presence matters: a dictionary message computes for outlets that have a receiver, while
// the lists under test are read from sent.
void ignore_list(void *, ovro_outlet *, ovro_symbol *, int64_t, const ovro_atom *) {}

class Dictionary : public SorvaneBox {
protected:
  // Names go out of the registry before the base fixture finishes, so that no dictionary stays
  // registered for the next test.
  void TearDown() override {
    for (const std::string &name : registered) {
      ovro_dictionary_unregister(gensym(name.c_str()));
    }
    SorvaneBox::TearDown();
  }

  // Registers a dictionary read from JSON as the host's "dict" statement
  // reads one.
  ovro_dictionary *register_json(const std::string &name, const std::string &text) {
    ovro_dictionary *d = register_json_dictionary(name, text);
    registered.push_back(name);
    return d;
  }

  // A box of 8 points with the given outlets connected.
  t_sorvane *make_connected(const std::vector<int64_t> &outlets, int64_t numpoints = 8) {
    auto *x = static_cast<t_sorvane *>(make_box({sym_atom("@numpoints"), long_atom(numpoints)}));
    // ASSERT_NE cannot be used here, since it returns without a value and this function returns
    // the box.
    EXPECT_NE(x, nullptr);
    for (const int64_t i : outlets) {
      connect(x, i);
    }
    return x;
  }

  void connect(t_sorvane *x, int64_t outlet) {
    ovro_outlet_connect(ovro_outlet_get(x, outlet), &ignore_list, this);
  }
  // Must pass the same receiver and user pointer as connect, as the pair names the connection to
  // remove.
  void disconnect(t_sorvane *x, int64_t outlet) {
    ovro_outlet_disconnect(ovro_outlet_get(x, outlet), &ignore_list, this);
  }

  void send_dictionary(t_sorvane *x, const std::string &name) {
    send(x, "dictionary", {sym_atom(name.c_str())});
  }

  // Sends the dictionary and returns the lists it sent, leaving none behind.
  std::vector<SentList> lists_of(t_sorvane *x, const std::string &name) {
    // Lists from an earlier message would otherwise be counted as this one's.
    sent.clear();
    send_dictionary(x, name);
    std::vector<SentList> lists = std::move(sent);
    // A moved-from vector has no specified content, so it is emptied explicitly.
    sent.clear();
    return lists;
  }

  // Copies the array, so the result stays valid when a later message writes to it or frees it.
  // Null with count 0 gives an empty vector.
  static std::vector<double> numerator_of(const t_sorvane *x) {
    return {x->numerator, x->numerator + x->numerator_count};
  }
  static std::vector<double> denominator_of(const t_sorvane *x) {
    return {x->denominator, x->denominator + x->denominator_count};
  }

  std::vector<std::string> registered;
};

// The tolerance of 1e-9 allows for rounding, as one side may be computed from roots and the other
// from coefficients. Sizes are checked with ASSERT before they are used as bounds, which requires
// a void function.
void expect_same_lists(const std::vector<SentList> &actual, const std::vector<SentList> &expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t l = 0; l < expected.size(); ++l) {
    SCOPED_TRACE("outlet " + std::to_string(expected[l].outlet));
    EXPECT_EQ(actual[l].outlet, expected[l].outlet);
    ASSERT_EQ(actual[l].values.size(), expected[l].values.size());
    for (size_t i = 0; i < expected[l].values.size(); ++i) {
      EXPECT_NEAR(actual[l].values[i], expected[l].values[i], 1e-9) << "index " << i;
    }
  }
}

// Keeps the order of arrival, so a comparison checks which outlets sent and in what sequence.
std::vector<int64_t> outlets_of(const std::vector<SentList> &lists) {
  std::vector<int64_t> order;
  for (const SentList &s : lists) {
    order.push_back(s.outlet);
  }
  return order;
}

// Output equals input: magnitude 1, phase 0, an impulse response of 1 followed by zeros, and a
// step response of ones.
const char *const unit_filter =
    R"({"schema": "draskel", "numerator": [1.0], "denominator": [1.0]})";

TEST_F(Dictionary, UnitFilterWithEveryOutletConnectedSendsSixLists) {
  t_sorvane *x = make_connected(all_outlets);
  register_json("unit", unit_filter);
  const std::vector<SentList> lists = lists_of(x, "unit");
  ASSERT_EQ(outlets_of(lists), right_to_left);
  EXPECT_EQ(x->zpk_mode, 0);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(lists[5].values[i], 1.0);    // magnitude
    EXPECT_DOUBLE_EQ(lists[4].values[i], 0.0);    // phase
    EXPECT_DOUBLE_EQ(lists[1].values[i], i == 0); // impulse
    EXPECT_DOUBLE_EQ(lists[0].values[i], 1.0);    // step
  }
  EXPECT_TRUE(console.empty());
}

struct gating_case {
  std::string name;
  std::vector<int64_t> connected;
  std::vector<int64_t> sent;
};

class DictionaryGating : public Dictionary, public ::testing::WithParamInterface<gating_case> {};

TEST_P(DictionaryGating, SendsOnlyWhatConnectedOutletsWant) {
  const gating_case &c = GetParam();
  t_sorvane *x = make_connected(c.connected);
  register_json("unit", unit_filter);
  EXPECT_EQ(outlets_of(lists_of(x, "unit")), c.sent);
  // The filter is stored whether or not anything is sent.
  EXPECT_EQ(numerator_of(x), std::vector<double>{1.0});
  EXPECT_EQ(denominator_of(x), std::vector<double>{1.0});
}

// Outlets 1, 2 and 3 share one computation, so connecting any one of them sends all three lists,
// as 3, 2, 1. The other outlets answer only for themselves: magnitude and step together give 5, 0.
INSTANTIATE_TEST_SUITE_P(
    Outlets, DictionaryGating,
    ::testing::Values(gating_case{"None", {}, {}}, gating_case{"Magnitude", {magnitude}, {0}},
                      gating_case{"Phase", {phase}, {3, 2, 1}},
                      gating_case{"PhaseDelay", {phase_delay}, {3, 2, 1}},
                      gating_case{"GroupDelay", {group_delay}, {3, 2, 1}},
                      gating_case{"Impulse", {impulse}, {4}}, gating_case{"Step", {step}, {5}},
                      gating_case{"StepAndMagnitude", {magnitude, step}, {5, 0}},
                      gating_case{"ImpulseAndPhaseDelay", {phase_delay, impulse}, {4, 3, 2, 1}}),
    [](const auto &info) { return info.param.name; });

TEST_F(Dictionary, ReadsConnectionsAfreshForEveryMessage) {
  t_sorvane *x = make_connected({magnitude});
  register_json("unit", unit_filter);
  EXPECT_EQ(outlets_of(lists_of(x, "unit")), std::vector<int64_t>{magnitude});
  // The same box gets a different connection between two messages. A box that remembered its first
  // look would still send the magnitude.
  disconnect(x, magnitude);
  connect(x, step);
  EXPECT_EQ(outlets_of(lists_of(x, "unit")), std::vector<int64_t>{step});
}

struct refusal_case {
  std::string name;
  std::string json;
  bool reported; // "invalid filter specification" once, or silent
};

class DictionaryRefusals : public Dictionary, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(DictionaryRefusals, SendNothingAndKeepTheEarlierFilter) {
  const refusal_case &c = GetParam();
  t_sorvane *x = make_connected(all_outlets);
  register_json("earlier", R"({"schema": "draskel", "response": "lowpass",
                              "numerator": [0.5, 0.5], "denominator": [1.0, 0.25]})");
  send_dictionary(x, "earlier");
  ASSERT_EQ(sent.size(), 6u);
  // Pointers are kept besides the values, to show that the refusal did not even replace the
  // arrays.
  const double *numerator = x->numerator;
  const double *denominator = x->denominator;
  ovro_dictionary *d = register_json("refused", c.json);
  // Read after registering, so what the registry itself holds is part of both counts and a
  // leftover reference from the message would show.
  const int64_t retained = ovro_object_retain_count(d);

  EXPECT_TRUE(lists_of(x, "refused").empty());
  // The whole console is compared, so a second report fails as well as a missing one.
  EXPECT_EQ(console, c.reported ? std::vector<std::string>{invalid} : std::vector<std::string>{});
  EXPECT_EQ(x->zpk_mode, 0);
  EXPECT_EQ(x->numerator, numerator);
  EXPECT_EQ(x->denominator, denominator);
  EXPECT_EQ(numerator_of(x), (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(denominator_of(x), (std::vector<double>{1.0, 0.25}));
  EXPECT_EQ(ovro_object_retain_count(d), retained) << "dictionary not released";
  // A reported refusal comes after the named values are read and may already have changed
  // response. The silent cases carry the response "x", so lowpass still being there shows that
  // they stopped at the schema.
  if (!c.reported) {
    EXPECT_EQ(x->response, gensym("lowpass")) << "a silent refusal stores nothing";
  }
}

// The first three fail at the schema and stay silent. The others have the right schema but
// complete neither form, which takes numerator and denominator arrays, or gain, zeroes and poles.
// A numerator that is a plain number counts as missing, and in the last case the lone numerator
// does not make up for the absent poles.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryRefusals,
    ::testing::Values(
        refusal_case{"NoSchema", R"({"response": "x", "numerator": [1.0], "denominator": [1.0]})",
                     false},
        refusal_case{"OtherSchema",
                     R"({"schema": "other", "response": "x", "numerator": [1.0],
                         "denominator": [1.0]})",
                     false},
        refusal_case{"SchemaNotASymbol",
                     R"({"schema": 3, "response": "x", "numerator": [1.0], "denominator": [1.0]})",
                     false},
        refusal_case{"NothingButSchema", R"({"schema": "draskel"})", true},
        refusal_case{"OnlyNumerator", R"({"schema": "draskel", "numerator": [1.0]})", true},
        refusal_case{"OnlyDenominator", R"({"schema": "draskel", "denominator": [1.0]})", true},
        refusal_case{"NumeratorNotAnArray",
                     R"({"schema": "draskel", "numerator": 1.0, "denominator": [1.0]})", true},
        refusal_case{"GainWithoutZeroes",
                     R"({"schema": "draskel", "gain": 1.0, "poles": [0.5, 0.0]})", true},
        refusal_case{"ZeroesAndPolesWithoutGain",
                     R"({"schema": "draskel", "zeroes": [0.0, 0.0], "poles": [0.5, 0.0]})", true},
        refusal_case{"GainAndZeroesWithoutPoles",
                     R"({"schema": "draskel", "gain": 1.0, "zeroes": [0.0, 0.0],
                         "numerator": [1.0]})",
                     true}),
    [](const auto &info) { return info.param.name; });

TEST_F(Dictionary, UnregisteredNameIsIgnored) {
  t_sorvane *x = make_connected(all_outlets);
  EXPECT_TRUE(lists_of(x, "nobody").empty());
  EXPECT_TRUE(console.empty());
  // A new box has no arrays yet, so null here shows that the message stored no filter.
  EXPECT_EQ(x->numerator, nullptr);
}

// Zeroes and named values are stored before it is decided whether the dictionary gives a filter,
// so a refusal leaves them changed. The three zero values are kept as they came, although the
// third has no partner to make a root.
TEST_F(Dictionary, RefusalStillStoresZeroesAndNamedValues) {
  t_sorvane *x = make_connected(all_outlets);
  register_json("partial", R"({"schema": "draskel", "response": "highpass", "ripple": 0.5,
                              "gain": 1.0, "zeroes": [0.25, -0.25, 7.0]})");
  EXPECT_TRUE(lists_of(x, "partial").empty());
  EXPECT_EQ(console, std::vector<std::string>{invalid});
  EXPECT_EQ(x->response, gensym("highpass"));
  EXPECT_EQ(x->topology, common_symbols_gettable()->s_nothing);
  EXPECT_EQ(x->ripple, 0.5);
  ASSERT_EQ(x->zero_value_count, 3);
  EXPECT_EQ(x->zeroes[0], 0.25);
  EXPECT_EQ(x->zeroes[1], -0.25);
  EXPECT_EQ(x->zeroes[2], 7.0);
}

TEST_F(Dictionary, GainAndZeroesWithoutPolesLeaveCoefficientForm) {
  t_sorvane *x = make_connected({magnitude});
  register_json("zpk", R"({"schema": "draskel", "gain": 2.0, "zeroes": [0.0, 0.0],
                          "poles": [0.0, 0.0]})");
  register_json("no_poles", R"({"schema": "draskel", "gain": 5.0, "zeroes": [0.5, 0.5],
                               "numerator": [0.5, 0.5], "denominator": [1.0]})");
  // Puts the box in zero-pole form with gain 2 first, so that the mode going to 0 and the gain
  // staying at 2 are both visible.
  send_dictionary(x, "zpk");
  const std::vector<SentList> lists = lists_of(x, "no_poles");
  EXPECT_TRUE(console.empty());
  EXPECT_EQ(x->zpk_mode, 0);
  EXPECT_EQ(x->gain, 2.0) << "the gain of an incomplete zero-pole form is not stored";
  ASSERT_EQ(x->zero_value_count, 2);
  EXPECT_EQ(x->zeroes[0], 0.5);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_NEAR(lists[0].values[0], 1.0, 1e-12);
  // The numerator {0.5, 0.5} has magnitude |cos(w/2)|. Point 7 of 8 lies at w = 7pi/8, which gives
  // cos(7pi/16), about 0.195. Applying the gain of 5 would give five times as much.
  EXPECT_NEAR(lists[0].values[7], std::cos(7.0 * std::numbers::pi / 16.0), 1e-12);
}

TEST_F(Dictionary, ZeroPoleFormUsesGainZeroesAndPoles) {
  t_sorvane *x = make_connected(all_outlets);
  register_json("zpk", R"({"schema": "draskel", "gain": 2.0, "zeroes": [0.0, 0.0],
                          "poles": [0.0, 0.0]})");
  const std::vector<SentList> lists = lists_of(x, "zpk");
  ASSERT_EQ(outlets_of(lists), right_to_left);
  EXPECT_EQ(x->zpk_mode, 1);
  EXPECT_EQ(x->gain, 2.0);
  // One zero and one pole, both at the origin, cancel and leave the gain: magnitude 2 everywhere
  // and an impulse response of 2, 0, 0. One pole still makes two coefficients in each array.
  EXPECT_EQ(numerator_of(x), (std::vector<double>{2.0, 0.0}));
  EXPECT_EQ(denominator_of(x), (std::vector<double>{1.0, 0.0}));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(lists[5].values[i], 2.0, 1e-12);          // magnitude
    EXPECT_DOUBLE_EQ(lists[1].values[i], 2.0 * (i == 0)); // impulse
  }
}

struct expansion_gate_case {
  std::string name;
  std::vector<int64_t> connected;
  bool expands;
};

class DictionaryExpansionGate : public Dictionary,
                                public ::testing::WithParamInterface<expansion_gate_case> {};

// Without the expansion the coefficient arrays of the zero-pole form hold
// zeros, never unset memory.
TEST_P(DictionaryExpansionGate, ExpandsOnlyForTheTimeResponses) {
  const expansion_gate_case &c = GetParam();
  t_sorvane *x = make_connected(c.connected);
  register_json("zpk", R"({"schema": "draskel", "gain": 0.25, "zeroes": [-1.0, 0.0],
                          "poles": [0.5, 0.0]})");
  send_dictionary(x, "zpk");
  EXPECT_EQ(x->zpk_mode, 1);
  if (c.expands) {
    // The zero at -1 gives 1 + z^-1, times the gain 0.25; the pole at 0.5 gives 1 - 0.5 z^-1.
    EXPECT_EQ(numerator_of(x), (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(denominator_of(x), (std::vector<double>{1.0, -0.5}));
  } else {
    EXPECT_EQ(numerator_of(x), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(denominator_of(x), (std::vector<double>{0.0, 0.0}));
  }
}

// Impulse and step run on the coefficients, so one of them being connected triggers the expansion.
// Magnitude and the phase outlets do not.
INSTANTIATE_TEST_SUITE_P(
    Outlets, DictionaryExpansionGate,
    ::testing::Values(expansion_gate_case{"None", {}, false},
                      expansion_gate_case{"Magnitude", {magnitude}, false},
                      expansion_gate_case{"PhaseGroup", {phase, phase_delay, group_delay}, false},
                      expansion_gate_case{"Impulse", {impulse}, true},
                      expansion_gate_case{"Step", {step}, true},
                      expansion_gate_case{"All", all_outlets, true}),
    [](const auto &info) { return info.param.name; });

TEST_F(Dictionary, OwnCoefficientsOfNValuesServeTheTimeResponses) {
  t_sorvane *x = make_connected(all_outlets);
  // The two descriptions disagree, so the results show which one was used: the own coefficients
  // give the impulse response 1, 1, 0, while expanded roots would give 1, 0.5, 0.25.
  register_json("both", R"({"schema": "draskel", "gain": 1.0, "zeroes": [0.0, 0.0],
                           "poles": [0.5, 0.0], "numerator": [1.0, 1.0],
                           "denominator": [1.0, 0.0]})");
  const std::vector<SentList> lists = lists_of(x, "both");
  ASSERT_EQ(outlets_of(lists), right_to_left);
  EXPECT_EQ(x->zpk_mode, 1);
  EXPECT_EQ(numerator_of(x), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(denominator_of(x), (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(lists[1].values, (std::vector<double>{1, 1, 0, 0, 0, 0, 0, 0}));
  // The magnitude follows the zero at 0 and the pole at 0.5: 1 / |e^jw - 0.5|.
  EXPECT_NEAR(lists[5].values[0], 2.0, 1e-12);
}

// Each case is a dictionary and a coefficient dictionary of the filter that
// it must describe in all six lists.
struct consistency_case {
  std::string name;
  std::string json;
  std::string same_filter;
};

class DictionaryConsistency : public Dictionary,
                              public ::testing::WithParamInterface<consistency_case> {};

TEST_P(DictionaryConsistency, AllSixListsDescribeOneFilter) {
  const consistency_case &c = GetParam();
  t_sorvane *x = make_connected(all_outlets, 16);
  register_json("case", c.json);
  register_json("reference", c.same_filter);
  const std::vector<SentList> actual = lists_of(x, "case");
  // Both dictionaries go to the same box, so the second message also has to replace the state of
  // the first.
  const std::vector<SentList> expected = lists_of(x, "reference");
  ASSERT_EQ(outlets_of(expected), right_to_left);
  expect_same_lists(actual, expected);
  EXPECT_TRUE(console.empty());
}

// Missing zeroes put zeros in front of the numerator: a zero at -1 with poles at 0.5 and -0.5 is
// (z + 1) / (z^2 - 0.25), hence {0, 1, 1} over {1, 0, -0.25}. A value without a partner is
// dropped, so five pole values are two poles, and zeroes beyond the number of poles are ignored;
// with no poles only the gain 3 remains. Own coefficients of the wrong length, or a denominator
// alone, give way to the expansion. Atoms that are not numbers read as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryConsistency,
    ::testing::Values(
        consistency_case{"FewerZeroValuesThanPoles",
                         R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0],
                             "poles": [0.5, 0.0, -0.5, 0.0]})",
                         R"({"schema": "draskel", "numerator": [0.0, 1.0, 1.0],
                             "denominator": [1.0, 0.0, -0.25]})"},
        consistency_case{"NoZeroesAtAll",
                         R"({"schema": "draskel", "gain": 0.5, "zeroes": [],
                             "poles": [0.5, 0.0, -0.5, 0.0]})",
                         R"({"schema": "draskel", "numerator": [0.0, 0.0, 0.5],
                             "denominator": [1.0, 0.0, -0.25]})"},
        consistency_case{"OddZeroValueCount",
                         R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0, 0.3],
                             "poles": [0.5, 0.0, -0.5, 0.0]})",
                         R"({"schema": "draskel", "numerator": [0.0, 1.0, 1.0],
                             "denominator": [1.0, 0.0, -0.25]})"},
        consistency_case{"OddPoleValueCount",
                         R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0],
                             "poles": [0.5, 0.0, 0.3]})",
                         R"({"schema": "draskel", "numerator": [1.0, 1.0],
                             "denominator": [1.0, -0.5]})"},
        consistency_case{"FivePoleValues",
                         R"({"schema": "draskel", "gain": 1.0,
                             "zeroes": [0.0, 1.0, 0.0, -1.0, 9.0, 9.0],
                             "poles": [0.5, 0.5, 0.5, -0.5, 0.9]})",
                         R"({"schema": "draskel", "numerator": [1.0, 0.0, 1.0],
                             "denominator": [1.0, -1.0, 0.5]})"},
        consistency_case{"DenominatorOfWrongLength",
                         R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0],
                             "poles": [0.5, 0.0], "numerator": [1.0, 1.0],
                             "denominator": [1.0, -0.5, 7.0]})",
                         R"({"schema": "draskel", "numerator": [1.0, 1.0],
                             "denominator": [1.0, -0.5]})"},
        consistency_case{"DenominatorWithoutNumerator",
                         R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0],
                             "poles": [0.5, 0.0], "denominator": [3.0, 3.0]})",
                         R"({"schema": "draskel", "numerator": [1.0, 1.0],
                             "denominator": [1.0, -0.5]})"},
        consistency_case{"NoPoles",
                         R"({"schema": "draskel", "gain": 3.0, "zeroes": [0.5, 0.0],
                             "poles": []})",
                         R"({"schema": "draskel", "numerator": [3.0], "denominator": [1.0]})"},
        consistency_case{"IntegerCoefficientAtoms",
                         R"({"schema": "draskel", "numerator": [1, 2], "denominator": [1, 0]})",
                         R"({"schema": "draskel", "numerator": [1.0, 2.0],
                             "denominator": [1.0, 0.0]})"},
        consistency_case{"NonNumberCoefficientAtoms",
                         R"({"schema": "draskel", "numerator": [1.0, "x", 0.5],
                             "denominator": [1.0, "y"]})",
                         R"({"schema": "draskel", "numerator": [1.0, 0.0, 0.5],
                             "denominator": [1.0, 0.0]})"},
        consistency_case{"NonNumberRootAtoms",
                         R"({"schema": "draskel", "gain": 1.0, "zeroes": ["x", 0.0],
                             "poles": [0.5, "y"]})",
                         R"({"schema": "draskel", "numerator": [1.0, 0.0],
                             "denominator": [1.0, -0.5]})"},
        consistency_case{"IntegerGainAndRootAtoms",
                         R"({"schema": "draskel", "gain": 1, "zeroes": [-1, 0],
                             "poles": [0, 0]})",
                         R"({"schema": "draskel", "numerator": [1.0, 1.0],
                             "denominator": [1.0, 0.0]})"}),
    [](const auto &info) { return info.param.name; });

TEST_F(Dictionary, FewerZeroValuesThanPolesRecordsTheirCount) {
  t_sorvane *x = make_connected({impulse});
  register_json("short", R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0],
                            "poles": [0.5, 0.0, -0.5, 0.0]})");
  send_dictionary(x, "short");
  // The count is that of the dictionary, not one filled up to the four pole values.
  EXPECT_EQ(x->zero_value_count, 2);
  EXPECT_EQ(x->numerator_count, 3);
  EXPECT_EQ(numerator_of(x), (std::vector<double>{0.0, 1.0, 1.0}));
  // Traced from y[n] = x[n-1] + x[n-2] + 0.25 y[n-2]: the impulse reaches the output as 1 at
  // samples 1 and 2, and from then on a value is a quarter of the one two samples before.
  EXPECT_EQ(last_from(impulse),
            (std::vector<double>{0, 1, 1, 0.25, 0.25, 0.0625, 0.0625, 0.015625}));
}

TEST_F(Dictionary, DenominatorOfWrongLengthWithoutTimeOutletsLeavesZeros) {
  t_sorvane *x = make_connected({magnitude});
  register_json("wrong", R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0],
                            "poles": [0.5, 0.0], "numerator": [1.0, 1.0],
                            "denominator": [1.0, -0.5, 7.0]})");
  send_dictionary(x, "wrong");
  EXPECT_EQ(x->zpk_mode, 1);
  // One pole needs two denominator values, so the three given rule out the dictionary's own
  // coefficients. With only the magnitude connected nothing is expanded either, and both arrays
  // keep their two zeros.
  EXPECT_EQ(numerator_of(x), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(denominator_of(x), (std::vector<double>{0.0, 0.0}));
}

TEST_F(Dictionary, TimeResponsesTakeTheLeadingDenominatorValueAsOne) {
  t_sorvane *x = make_connected({impulse});
  register_json("integrator", R"({"schema": "draskel", "numerator": [1.0],
                                 "denominator": [2.0, -1.0]})");
  // The denominator {2, -1} is used as {1, -1} without dividing by 2, so y[n] = x[n] + y[n-1]
  // holds the impulse at 1. Dividing through would give 0.5, 0.25, 0.125.
  EXPECT_EQ(lists_of(x, "integrator")[0].values, std::vector<double>(8, 1.0));
}

TEST_F(Dictionary, SwitchesBetweenTheFormsBothWays) {
  t_sorvane *x = make_connected(all_outlets);
  register_json("zpk", R"({"schema": "draskel", "gain": 2.0, "zeroes": [0.0, 0.0],
                          "poles": [0.0, 0.0]})");
  register_json("halfband", R"({"schema": "draskel", "numerator": [0.5, 0.5],
                               "denominator": [1.0]})");

  send_dictionary(x, "zpk");
  EXPECT_EQ(x->zpk_mode, 1);
  const std::vector<SentList> coefficient = lists_of(x, "halfband");
  EXPECT_EQ(x->zpk_mode, 0);
  EXPECT_EQ(numerator_of(x), (std::vector<double>{0.5, 0.5}));
  // |cos(w/2)| at w = 0 and at the last of 8 points, w = 7pi/8.
  EXPECT_NEAR(coefficient[5].values[0], 1.0, 1e-12);
  EXPECT_NEAR(coefficient[5].values[7], std::cos(7.0 * std::numbers::pi / 16.0), 1e-12);

  const std::vector<SentList> zero_pole = lists_of(x, "zpk");
  EXPECT_EQ(x->zpk_mode, 1);
  // Gain 2 at the point where the coefficient form gave about 0.195, so the coefficients of the
  // message before are no longer in use.
  EXPECT_NEAR(zero_pole[5].values[7], 2.0, 1e-12);
  EXPECT_EQ(zero_pole[1].values[0], 2.0);
}

TEST_F(Dictionary, EmptyCoefficientArraysAreAccepted) {
  t_sorvane *x = make_connected({impulse});
  register_json("empty", R"({"schema": "draskel", "numerator": [], "denominator": []})");
  // Arrays that are present but empty still complete the coefficient form. With no numerator value
  // nothing of the input reaches the output, so all 8 points are 0.
  EXPECT_EQ(lists_of(x, "empty")[0].values, std::vector<double>(8, 0.0));
  EXPECT_EQ(x->numerator_count, 0);
  EXPECT_EQ(x->denominator_count, 0);
  EXPECT_TRUE(console.empty());
}

TEST_F(Dictionary, ReleasesTheDictionaryOnEveryPath) {
  t_sorvane *x = make_connected(all_outlets);
  // These take different ways through the message: an accepted coefficient form, a silent refusal,
  // a reported refusal and an accepted zero-pole form.
  const std::vector<std::string> dictionaries = {
      unit_filter, R"({"schema": "other"})", R"({"schema": "draskel"})",
      R"({"schema": "draskel", "gain": 1.0, "zeroes": [0.0, 0.0], "poles": [0.5, 0.0]})"};
  for (const std::string &json : dictionaries) {
    SCOPED_TRACE(json);
    ovro_dictionary *d = register_json("d", json);
    const int64_t retained = ovro_object_retain_count(d);
    send_dictionary(x, "d");
    EXPECT_EQ(ovro_object_retain_count(d), retained);
  }
}

// Every host allocation of a message made to fail in turn, until one
// message gets through: nothing sent, the instance left with consistent
// arrays and no filter, the dictionary released, nothing leaked (the
// fixture counts the blocks).
struct failure_case {
  std::string name;
  std::string json;
};

class DictionaryAllocationFailure : public Dictionary,
                                    public ::testing::WithParamInterface<failure_case> {};

TEST_P(DictionaryAllocationFailure, SendsNothingAndLeavesTheInstanceConsistent) {
  const failure_case &c = GetParam();
  t_sorvane *x = make_connected(all_outlets);
  ovro_dictionary *d = register_json("d", c.json);
  // Three denominator values for one pole, so this filter is expanded and leaves arrays of two
  // values. Dictionary d needs three values in at least one array, so its message cannot get by
  // with the arrays it finds.
  register_json("earlier", R"({"schema": "draskel", "gain": 1.0, "zeroes": [0.1, 0.0],
                              "poles": [0.2, 0.0], "numerator": [1.0, 2.0],
                              "denominator": [1.0, 0.0, 0.0]})");
  const int64_t retained = ovro_object_retain_count(d);
  bool succeeded = false;
  // The bound ends the loop if the message never gets through. The last k lies beyond the requests
  // that the message makes, so nothing fails in that round.
  for (int64_t k = 1; !succeeded && k < 200; ++k) {
    SCOPED_TRACE(k);
    // Rebuilds the starting state in each round, as the failure before may have left no filter.
    send_dictionary(x, "earlier");
    sent.clear();
    ovro_sysmem_fail_request(k);
    send_dictionary(x, "d");
    ovro_sysmem_fail_request(0);
    EXPECT_EQ(ovro_object_retain_count(d), retained);
    // Counts as through only if all six lists came: a failure in a later computation can leave the
    // filter stored but lists missing.
    succeeded = x->numerator != nullptr && sent.size() == 6;
    if (!succeeded) {
      // A store that fails must not leave one array without the other. Both are null, both counts
      // are 0 and the mode goes from the earlier filter's 1 to 0.
      if (x->numerator == nullptr || x->denominator == nullptr) {
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(x->numerator, nullptr);
        EXPECT_EQ(x->numerator_count, 0);
        EXPECT_EQ(x->denominator, nullptr);
        EXPECT_EQ(x->denominator_count, 0);
        EXPECT_EQ(x->zpk_mode, 0);
      }
      // The zeroes are checked by themselves, outside the branch above, since their array is
      // allocated separately.
      if (x->zeroes == nullptr) {
        EXPECT_EQ(x->zero_value_count, 0);
      }
    }
  }
  EXPECT_TRUE(succeeded);
}

// The first stores arrays of 2 and 3 values directly. The second also stores roots and multiplies
// out two zeroes at -1 and the pole pair 0.5 +- 0.5i into three coefficients per array.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryAllocationFailure,
    ::testing::Values(failure_case{"CoefficientForm",
                                   R"({"schema": "draskel", "numerator": [1.0, 1.0],
                         "denominator": [1.0, -0.5, 0.25]})"},
                      failure_case{
                          "ZeroPoleFormExpanded",
                          R"({"schema": "draskel", "gain": 1.0, "zeroes": [-1.0, 0.0, -1.0, 0.0],
                         "poles": [0.5, 0.5, 0.5, -0.5]})"}),
    [](const auto &info) { return info.param.name; });

} // namespace
