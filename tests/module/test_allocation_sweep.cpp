// Allocation failure sweep: for every kind of message, in the states that
// take different allocation paths, the k-th host allocation of the message
// is made to fail, for k = 1, 2, ... until the message makes no more
// requests than k - 1. After each failure nothing has crashed, the instance
// is consistent and holds no block beyond its own arrays, the lists that
// were sent are exactly lists of the undisturbed message (a computation
// whose allocation failed sends nothing), and the same message sent again
// gives every list of the undisturbed message.
#include "box/sorvane.h"
#include "box_fixture.h"
#include "json_dictionary.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int64_t box_outlets = 6;

// Connecting this receiver only makes an outlet count as connected. The lists that the checks read
// come from the fixture's sent vector.
void ignore_list(void *, ovro_outlet *, ovro_symbol *, int64_t, const ovro_atom *) {}

// Values must be equal with no tolerance, since a repeated message runs the same arithmetic. A NaN
// at the same index on both sides counts as equal, because NaN == NaN is false and would otherwise
// fail a faithful repeat.
bool same_values(const std::vector<double> &a, const std::vector<double> &b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) {
      return false;
    }
  }
  return true;
}

bool same_list(const SentList &a, const SentList &b) {
  return a.outlet == b.outlet && a.selector == b.selector && same_values(a.values, b.values);
}

// Whether every list of part appears in whole, in the same order.
bool is_subsequence(const std::vector<SentList> &part, const std::vector<SentList> &whole) {
  // The position in whole only moves forward. With part {A, C} and whole {A, B, C}, A matches at
  // 0, B is skipped and C matches at 2; {C, A} fails. An empty part passes, so a message that sent
  // nothing is accepted.
  size_t next = 0;
  for (const SentList &list : part) {
    while (next < whole.size() && !same_list(list, whole[next])) {
      ++next;
    }
    if (next == whole.size()) {
      return false;
    }
    ++next;
  }
  return true;
}

const char *const coefficient_form = R"({"schema": "draskel", "response": "lowpass",
  "numerator": [0.0976310729378175, 0.195262145875635, 0.0976310729378175],
  "denominator": [1, -0.9428090415820632, 0.33333333333333326]})";
const char *const coefficient_form_again = R"({"schema": "draskel",
  "numerator": [0.5, 0.25, 0.125], "denominator": [1.0, 0.5, 0.25]})";
// Roots are pairs of real and imaginary part: eight values are four roots, which expand to five
// coefficients in each array.
const char *const zero_pole_form = R"({"schema": "draskel", "topology": "direct",
  "gain": 0.0465829066364,
  "zeroes": [-1.0, 0.0, -1.0, 0.0, -1.0, 0.0, -1.0, 0.0],
  "poles": [0.226559760326, 0.644202022478, 0.226559760326, -0.644202022478,
            0.164487838685, 0.193730239872, 0.164487838685, -0.193730239872]})";
const char *const zero_pole_few_zeroes = R"({"schema": "draskel", "gain": 2.0,
  "zeroes": [-1.0, 0.0], "poles": [0.5, 0.5, 0.5, -0.5, -0.25, 0.0]})";
// Two poles call for three coefficients, and both coefficient arrays have three, so the
// dictionary's own coefficients can serve the time responses without an expansion.
const char *const both_forms = R"({"schema": "draskel", "gain": 0.905,
  "zeroes": [0.0, 1.0, 0.0, -1.0], "poles": [0.0, 0.9, 0.0, -0.9],
  "numerator": [0.905, 0.0, 0.905], "denominator": [1.0, 0.0, 0.81]})";
// Gain and zeroes without poles or coefficients complete neither form, so the dictionary is
// refused, but only after its zeroes have been stored.
const char *const zeroes_without_poles = R"({"schema": "draskel", "gain": 1.0,
  "zeroes": [0.5, 0.0, 0.25, 0.0]})";

class AllocationSweep : public SorvaneBox {
protected:
  void TearDown() override {
    for (const std::string &name : registered) {
      ovro_dictionary_unregister(gensym(name.c_str()));
    }
    SorvaneBox::TearDown();
  }

  void register_json(const std::string &name, const std::string &text) {
    register_json_dictionary(name, text);
    registered.push_back(name);
  }

  std::vector<std::string> registered;

  void register_all() {
    register_json("coefficients", coefficient_form);
    register_json("coefficients_again", coefficient_form_again);
    register_json("zero_pole", zero_pole_form);
    register_json("few_zeroes", zero_pole_few_zeroes);
    register_json("both_forms", both_forms);
    register_json("zeroes_without_poles", zeroes_without_poles);
  }

  static void connect(void *box, const std::vector<int64_t> &outlets) {
    for (int64_t outlet : outlets) {
      ovro_outlet_connect(ovro_outlet_get(box, outlet), &ignore_list, nullptr);
    }
  }

  // The instance's own invariants, and that the only live blocks beside the
  // box's own are the instance's arrays.
  static void expect_consistent(const t_sorvane *x, int64_t blocks_of_empty_box) {
    EXPECT_GE(x->numerator_count, 0);
    EXPECT_GE(x->denominator_count, 0);
    // A missing array must have count 0, or a reader that goes by the count would dereference
    // null. The reverse is allowed: an allocated array may be empty.
    EXPECT_TRUE(x->numerator != nullptr || x->numerator_count == 0);
    EXPECT_TRUE(x->denominator != nullptr || x->denominator_count == 0);
    EXPECT_TRUE(x->zeroes != nullptr || x->zero_value_count == 0);
    if (x->zpk_mode != 0) {
      EXPECT_EQ(x->zpk_mode, 1);
      EXPECT_NE(x->numerator, nullptr);
      EXPECT_NE(x->denominator, nullptr);
      // N poles give N + 1 coefficients in both arrays, so the counts agree in zero-pole form. A
      // count of 1 means no poles, the one case where the poles array may be null.
      EXPECT_EQ(x->numerator_count, x->denominator_count);
      EXPECT_TRUE(x->denominator_count == 1 || x->poles != nullptr);
    }
    // Each non-null pointer adds 1, as the comparisons convert to integers. More live blocks than
    // the expected sum is a leak; fewer means that a block still in use was freed.
    const int64_t arrays = (x->numerator != nullptr) + (x->denominator != nullptr) +
                           (x->zeroes != nullptr) + (x->poles != nullptr);
    EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_of_empty_box + arrays)
        << "a block is live that the instance does not hold";
  }
};

struct SweepCase {
  std::string name;
  std::vector<ovro_atom> box_arguments;
  std::vector<int64_t> connected;
  // Puts the box into the state the message finds.
  std::function<void(void *)> before;
  std::function<void(void *)> message;
  // The message refuses its dictionary and reports it.
  bool refused = false;
};

void PrintTo(const SweepCase &c, std::ostream *os) { *os << c.name; }

ovro_atom integer_atom(int64_t value) {
  ovro_atom a;
  atom_setlong(&a, value);
  return a;
}

ovro_atom symbol_atom(const char *text) {
  ovro_atom a;
  atom_setsym(&a, gensym(text));
  return a;
}

void send_words(void *box, const char *selector, const std::vector<ovro_atom> &atoms) {
  ovro_send(box, gensym(selector), static_cast<int64_t>(atoms.size()), atoms.data());
}

// The first three values are the numerator and the last two the feedback coefficients, so {0.25,
// 0.5, 0.25, 0, 0} has the impulse response 0.25, 0.5, 0.25 and then zeros.
void send_biquad(void *box, const std::vector<double> &values) {
  std::vector<ovro_atom> atoms(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    atom_setfloat(&atoms[i], values[i]);
  }
  send_words(box, "list", atoms);
}

// The lambda keeps the bare pointer, not a copy of the text, so name has to outlive the case. The
// table passes string literals, which do.
std::function<void(void *)> dictionary(const char *name) {
  return [name](void *box) { send_words(box, "dictionary", {symbol_atom(name)}); };
}

std::function<void(void *)> biquad(std::vector<double> values) {
  return [values](void *box) { send_biquad(box, values); };
}

std::function<void(void *)> plain(const char *selector) {
  return [selector](void *box) { send_words(box, selector, {}); };
}

void nothing(void *) {}

std::function<void(void *)> numpoints(int64_t value) {
  return [value](void *box) { send_words(box, "numpoints", {integer_atom(value)}); };
}

const std::vector<int64_t> every_outlet = {0, 1, 2, 3, 4, 5};
const std::vector<ovro_atom> points_64 = {symbol_atom("@numpoints"), integer_atom(64)};

class Sweep : public AllocationSweep, public ::testing::WithParamInterface<SweepCase> {
protected:
  // Builds the same state for the reference run and for each k. Outlets are connected before the
  // preparation runs, because a dictionary sent there also depends on the connections.
  void *prepared_box() {
    const SweepCase &c = GetParam();
    void *box = make_box(c.box_arguments);
    connect(box, c.connected);
    c.before(box);
    return box;
  }
};

TEST_P(Sweep, EveryAllocationFailureIsSurvived) {
  const SweepCase &c = GetParam();
  register_all();

  // The undisturbed message: its lists and its number of host requests.
  void *reference_box = prepared_box();
  sent.clear();
  console.clear();
  const int64_t requests_before = ovro_sysmem_request_count();
  c.message(reference_box);
  const int64_t requests = ovro_sysmem_request_count() - requests_before;
  const std::vector<SentList> reference = sent;
  EXPECT_EQ(console.size(), c.refused ? 1U : 0U);
  // Guards against an idle reference: a case not marked as refused must send something, or the
  // comparisons below would pass on two empty runs.
  EXPECT_EQ(reference.empty(), c.refused);
  delete_box(reference_box);

  int64_t survived = 0;
  for (int64_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE("request " + std::to_string(k) + " of " + std::to_string(requests) + " fails");
    void *box = prepared_box();
    const auto *x = static_cast<const t_sorvane *>(box);
    // Baseline without the arrays that the preparation left in the instance. If all four pointers
    // are set, four is subtracted, and expect_consistent later adds back however many arrays the
    // message leaves.
    const int64_t blocks_of_box =
        ovro_sysmem_live_blocks() - ((x->numerator != nullptr) + (x->denominator != nullptr) +
                                     (x->zeroes != nullptr) + (x->poles != nullptr));
    sent.clear();
    console.clear();
    // Counting starts at this call, so k is relative to the message and must be armed after the
    // box is prepared. Passing 0 afterwards disarms it, which the repeated message needs.
    ovro_sysmem_fail_request(k);
    c.message(box);
    ovro_sysmem_fail_request(0);

    expect_consistent(x, blocks_of_box);
    EXPECT_TRUE(is_subsequence(sent, reference))
        << "a list was sent that the message does not send";
    int64_t phase_lists = 0;
    for (const SentList &list : sent) {
      // Outlets 1 to 3 come from one computation, so either all three lists appear or none.
      phase_lists += list.outlet >= 1 && list.outlet <= 3;
    }
    EXPECT_TRUE(phase_lists == 0 || phase_lists == 3) << "the phase computation sent a part";
    // An accepted message must stay silent even when an allocation fails. A refused one may stop
    // before it reports, hence at most one line instead of exactly one.
    EXPECT_LE(console.size(), c.refused ? 1U : 0U);

    sent.clear();
    // Sent to the same box, not a fresh one, to show that the failure left nothing that spoils the
    // next message.
    c.message(box);
    ASSERT_EQ(sent.size(), reference.size()) << "the next message does not give every list";
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_TRUE(same_list(sent[i], reference[i])) << "list " << i << " differs";
    }
    expect_consistent(x, blocks_of_box);
    delete_box(box);
    ++survived;
  }
  std::cout << "[ sweep    ] " << c.name << ": " << survived << " allocation failures survived\n";
}

// List and buttertest cases send their lists with no outlet connected, while the dictionary cases
// need connections, or their reference would be empty. The preparation picks the path: few_zeroes
// before zero_pole, for example, changes the root arrays from 2 and 6 values to 8 and 8. With only
// outlet 0 connected the zero-pole form is not expanded. The names become part of the test names,
// so they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, Sweep,
    ::testing::Values(
        SweepCase{"list_on_empty_box", {}, {}, nothing, biquad({0.25, 0.5, 0.25, 0.0, 0.0})},
        SweepCase{"list_with_no_points", {}, {}, numpoints(0), biquad({1, 0, 0, -0.5, 0})},
        SweepCase{
            "list_beyond_the_largest_count", {}, {}, numpoints(40000), biquad({0.5, 0.5, 0, 0, 0})},
        SweepCase{"list_reusing_arrays",
                  points_64,
                  {},
                  biquad({1, 0, 0, 0, 0}),
                  biquad({0.5, 0.0, 0.0, -0.5, 0.0})},
        SweepCase{"list_after_zero_pole_form", points_64, every_outlet, dictionary("zero_pole"),
                  biquad({0.25, 0.5, 0.25, -0.2, 0.1})},
        SweepCase{"buttertest_double_on_empty_box", {}, {}, nothing, plain("buttertest_double")},
        SweepCase{"buttertest_float_after_list",
                  points_64,
                  {},
                  biquad({1, 0, 0, 0, 0}),
                  plain("buttertest_float")},
        SweepCase{"coefficient_dictionary", points_64, every_outlet, nothing,
                  dictionary("coefficients")},
        SweepCase{"coefficient_dictionary_reusing_arrays", points_64, every_outlet,
                  dictionary("coefficients_again"), dictionary("coefficients")},
        SweepCase{"zero_pole_dictionary_expanded", points_64, every_outlet, nothing,
                  dictionary("zero_pole")},
        SweepCase{"zero_pole_dictionary_replacing_roots", points_64, every_outlet,
                  dictionary("few_zeroes"), dictionary("zero_pole")},
        SweepCase{"zero_pole_dictionary_magnitude_only",
                  points_64,
                  {0},
                  dictionary("coefficients"),
                  dictionary("zero_pole")},
        SweepCase{"zero_pole_dictionary_few_zeroes", points_64, every_outlet, nothing,
                  dictionary("few_zeroes")},
        SweepCase{"dictionary_in_both_forms", points_64, every_outlet, biquad({1, 0, 0, 0, 0}),
                  dictionary("both_forms")},
        SweepCase{"dictionary_refused_after_storing_zeroes", points_64, every_outlet,
                  dictionary("zero_pole"), dictionary("zeroes_without_poles"), true}),
    [](const ::testing::TestParamInfo<SweepCase> &info) { return info.param.name; });

// Creating a box: the k-th host allocation of the creation fails. The host
// then makes no box, or a box that works; nothing is left behind either way.
TEST_F(AllocationSweep, BoxCreationSurvivesEveryAllocationFailure) {
  const std::vector<ovro_atom> args = {symbol_atom("@numpoints"), integer_atom(8)};
  const int64_t requests_before = ovro_sysmem_request_count();
  // One undisturbed creation and deletion gives the range of k. If deletion made requests too, the
  // extra rounds would simply yield a working box.
  delete_box(make_box(args));
  const int64_t requests = ovro_sysmem_request_count() - requests_before;
  ASSERT_GE(requests, 1);

  for (int64_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE("request " + std::to_string(k) + " of " + std::to_string(requests) + " fails");
    const int64_t blocks_before = ovro_sysmem_live_blocks();
    ovro_sysmem_fail_request(k);
    void *box = ovro_box_new(gensym("sorvane"), static_cast<int64_t>(args.size()), args.data());
    ovro_sysmem_fail_request(0);
    if (box == nullptr) {
      EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
      continue;
    }
    EXPECT_EQ(ovro_outlet_count(box), box_outlets);
    sent.clear();
    send_biquad(box, {0.25, 0.5, 0.25, 0.0, 0.0});
    ASSERT_EQ(sent.size(), 6U);
    // Lists arrive from outlet 5 down to 0, so index 1 is outlet 4, the impulse response. With
    // zero feedback it repeats the three numerator values, padded with zeros to the 8 points.
    EXPECT_TRUE(same_values(sent[1].values, {0.25, 0.5, 0.25, 0, 0, 0, 0, 0}));
    object_free(box);
    EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
  }
  std::cout << "[ sweep    ] box creation: " << requests << " allocation failures survived\n";
}

} // namespace
