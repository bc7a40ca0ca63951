// The sorvane class and its instances as the host sees them: registration,
// construction with attribute arguments, the numpoints attribute, assistance
// texts, coefficient storage and release, allocation failures.
#include "response_fixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

class Instance : public ResponseBox {};

TEST_F(Instance, ClassIsRegisteredWithItsMessagesAndAttribute) {
  ovro_class *c = ovro_class_find(common_symbols_gettable()->s_box, gensym("sorvane"));
  ASSERT_NE(c, nullptr);
  for (const char *message :
       {"list", "dictionary", "buttertest_float", "buttertest_double", "assist"}) {
    SCOPED_TRACE(message);
    EXPECT_NE(ovro_class_has_method(c, message), 0);
  }
  // Checks that the lookup can also say no; otherwise the checks above would pass for any name.
  EXPECT_EQ(ovro_class_has_method(c, "bang"), 0);
  for (const char *message : {"buttertest_float", "buttertest_double"}) {
    SCOPED_TRACE(message);
    const char *flag = ovro_method_property(c, message, "undocumented");
    ASSERT_NE(flag, nullptr);
    EXPECT_STREQ(flag, "1");
  }
  // The flag must be absent from an ordinary message, not merely present on the two test messages.
  EXPECT_EQ(ovro_method_property(c, "list", "undocumented"), nullptr);
  const char *label = ovro_attr_property(c, "numpoints", "label");
  const char *category = ovro_attr_property(c, "numpoints", "category");
  const char *basic = ovro_attr_property(c, "numpoints", "basic");
  ASSERT_NE(label, nullptr);
  ASSERT_NE(category, nullptr);
  ASSERT_NE(basic, nullptr);
  EXPECT_STREQ(label, "Number of Points");
  EXPECT_STREQ(category, "Miscellaneous");
  EXPECT_STREQ(basic, "1");
}

TEST_F(Instance, NewBoxHasDefaultsSixOutletsAndSendsNothing) {
  void *box = make_box();
  ASSERT_NE(box, nullptr);
  const t_sorvane *x = record(box);
  EXPECT_EQ(x->numpoints, 512);
  EXPECT_EQ(x->numerator, nullptr);
  EXPECT_EQ(x->denominator, nullptr);
  EXPECT_EQ(x->numerator_count, 0);
  EXPECT_EQ(x->denominator_count, 0);
  EXPECT_EQ(x->zpk_mode, 0);
  ASSERT_EQ(ovro_outlet_count(box), 6);
  // Ties each outlet number to its member. The tests that speak of outlets 0 to 5 rely on this
  // order, from magnitude at 0 to step response at 5.
  const ovro_outlet *in_order[] = {x->out_magnitude,   x->out_phase,   x->out_phase_delay,
                                   x->out_group_delay, x->out_impulse, x->out_step};
  for (int64_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ovro_outlet_get(box, i), in_order[i]);
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(console.empty());
}

struct ArgumentCase {
  const char *name;
  std::vector<ovro_atom> args;
  int32_t numpoints;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const ArgumentCase &c, std::ostream *os) { *os << c.name; }

class NumpointsArguments : public ResponseBox,
                           public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(NumpointsArguments, AreApplied) {
  void *box = make_box(GetParam().args);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(record(box)->numpoints, GetParam().numpoints);
  // The value is read both from the record and through the attribute. The getter fills an int64_t,
  // so a negative setting such as -5 has to come back with its sign.
  int64_t value = 0;
  EXPECT_EQ(ovro_attr_getlong(box, "numpoints", &value), OVRO_ERR_NONE);
  EXPECT_EQ(value, GetParam().numpoints);
  EXPECT_TRUE(sent.empty());
}

namespace {

// These helpers run while gtest expands the parameter table, before any test's SetUp, so the
// symbols they make must stay valid until the tests use them.
ovro_atom sym(const char *text) {
  ovro_atom a;
  atom_setsym(&a, gensym(text));
  return a;
}
ovro_atom num(int64_t value) {
  ovro_atom a;
  atom_setlong(&a, value);
  return a;
}
ovro_atom real(double value) {
  ovro_atom a;
  atom_setfloat(&a, value);
  return a;
}

} // namespace

// Only 0 is replaced at creation. Negative and very large values are stored as given, so code that
// sizes lists has to limit them itself. Arguments ahead of the first attribute name do not disturb
// its parsing.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumpointsArguments,
    ::testing::Values(
        ArgumentCase{"set_1024", {sym("@numpoints"), num(1024)}, 1024},
        ArgumentCase{"zero_becomes_default", {sym("@numpoints"), num(0)}, 512},
        ArgumentCase{"negative_stays", {sym("@numpoints"), num(-5)}, -5},
        ArgumentCase{"beyond_list_limit_stays", {sym("@numpoints"), num(40000)}, 40000},
        ArgumentCase{
            "other_arguments_ignored", {real(1.5), sym("x"), sym("@numpoints"), num(64)}, 64},
        ArgumentCase{"no_attribute_arguments", {real(3.0), num(7)}, 512}),
    [](const ::testing::TestParamInfo<ArgumentCase> &info) { return info.param.name; });

TEST_F(Instance, SettingNumpointsSendsNothingAndTheNextListUsesIt) {
  void *box = make_box();
  // The attribute is set by a message of its own name. Nothing may be sent in response; the new
  // value shows only in the lists of the next filter.
  ASSERT_EQ(send(box, "numpoints", {long_atom(0)}), OVRO_ERR_NONE);
  EXPECT_EQ(record(box)->numpoints, 0); // the default applies only at creation
  ASSERT_EQ(send(box, "numpoints", {long_atom(16)}), OVRO_ERR_NONE);
  EXPECT_EQ(record(box)->numpoints, 16);
  EXPECT_TRUE(sent.empty());
  const auto lists = lists_for(box, {1, 0, 0, 0, 0});
  ASSERT_EQ(lists.size(), 6u);
  for (const SentList &s : lists) {
    EXPECT_EQ(s.values.size(), 16u) << "outlet " << s.outlet;
  }
}

struct AssistCase {
  int64_t kind;
  int64_t index;
  const char *text; // null: the buffer stays untouched
};

class Assistance : public ResponseBox, public ::testing::WithParamInterface<AssistCase> {};

TEST_P(Assistance, WritesTheTextOrLeavesTheBuffer) {
  void *box = make_box();
  char buffer[OVRO_ASSIST_BUFFER_SIZE];
  // The filler reveals both an untouched buffer and the point where writing stopped. For "group
  // delay", 11 characters long, the zero is at index 11 and index 12 must still be '#', so padding
  // the rest with zeroes would fail.
  std::memset(buffer, '#', sizeof buffer);
  ovro_assist(box, GetParam().kind, GetParam().index, buffer);
  if (GetParam().text == nullptr) {
    for (char c : buffer) {
      ASSERT_EQ(c, '#');
    }
  } else {
    EXPECT_STREQ(buffer, GetParam().text);
    // Nothing is written past the terminating zero.
    EXPECT_EQ(buffer[std::strlen(GetParam().text) + 1], '#');
  }
}

// With kind 1 the index does not matter, even when it is negative. With kind 2 it selects the
// outlet's text, and kind 0 gives the same text as 2 for index 5. Indexes outside 0 to 5 leave the
// buffer alone for both.
INSTANTIATE_TEST_SUITE_P(
    Texts, Assistance,
    ::testing::Values(AssistCase{1, 0, "bang generates filter responses"},
                      AssistCase{1, 3, "bang generates filter responses"},
                      AssistCase{1, -1, "bang generates filter responses"},
                      AssistCase{2, 0, "magnitude response"}, AssistCase{2, 1, "phase response"},
                      AssistCase{2, 2, "phase delay"}, AssistCase{2, 3, "group delay"},
                      AssistCase{2, 4, "impulse response"}, AssistCase{2, 5, "step response"},
                      AssistCase{0, 5, "step response"}, AssistCase{2, 6, nullptr},
                      AssistCase{2, -1, nullptr}, AssistCase{0, 100, nullptr}));

TEST_F(Instance, BangReachesNoMethodAndChangesNothing) {
  void *box = make_box_with_points(4);
  send_list(box, {0.5, 0.25, 0, 0, 0});
  const t_sorvane before = *record(box);
  // The copied record shares its arrays with the box, so comparing through the copy would miss a
  // value changed in place. The first coefficient is therefore saved separately.
  const double b0 = record(box)->numerator[0];
  sent.clear();
  EXPECT_NE(send(box, "bang"), OVRO_ERR_NONE);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(record(box)->numerator, before.numerator);
  EXPECT_EQ(record(box)->denominator, before.denominator);
  EXPECT_EQ(record(box)->numerator[0], b0);
}

TEST_F(Instance, ListAfterListReusesBothArrays) {
  void *box = make_box_with_points(4);
  // Requests are compared between two messages rather than with a fixed total, so the working
  // storage that both need cancels out and only the coefficient arrays remain.
  const int64_t before_first = ovro_sysmem_request_count();
  send_list(box, {1, 0, 0, 0, 0});
  const int64_t first_requests = ovro_sysmem_request_count() - before_first;
  const double *numerator = record(box)->numerator;
  const double *denominator = record(box)->denominator;
  const int64_t live_blocks = ovro_sysmem_live_blocks();
  const int64_t live_bytes = ovro_sysmem_live_bytes();

  const int64_t before_second = ovro_sysmem_request_count();
  send_list(box, {0.5, 0.5, 0, 0, 0});
  const int64_t second_requests = ovro_sysmem_request_count() - before_second;
  EXPECT_EQ(record(box)->numerator, numerator);
  EXPECT_EQ(record(box)->denominator, denominator);
  EXPECT_EQ(first_requests - second_requests, 2); // no new coefficient arrays
  // The second list must leave no working storage behind, and the values must be overwritten in
  // the arrays already held.
  EXPECT_EQ(ovro_sysmem_live_blocks(), live_blocks);
  EXPECT_EQ(ovro_sysmem_live_bytes(), live_bytes);
  EXPECT_EQ(record(box)->numerator[0], 0.5);
}

TEST_F(Instance, ListAfterOtherSizesReleasesBothAndTakesNewArrays) {
  void *box = make_box_with_points(4);
  send_list(box, {1, 0, 0, 0, 0});
  // Make the record hold 3 and 21 values, as a dictionary could leave it.
  t_sorvane *x = record(box);
  // The replacement has to come from the same allocator, because the box will release it, and the
  // count has to change along with the pointer.
  sysmem_freeptr(x->denominator);
  x->denominator = static_cast<double *>(sysmem_newptr(21 * sizeof(double)));
  x->denominator_count = 21;
  // Taken after the swap, so the baseline includes the array of 21 values.
  const int64_t live_blocks = ovro_sysmem_live_blocks();
  const int64_t live_bytes = ovro_sysmem_live_bytes();

  const int64_t before = ovro_sysmem_request_count();
  send_list(box, {1, 0, 0, 0, 0});
  const int64_t requests = ovro_sysmem_request_count() - before;
  // This further list finds both sizes right and serves as the measure for one without new arrays.
  // The difference of 2 shows that the numerator was renewed too, although its 3 values already
  // fitted.
  const int64_t before_reuse = ovro_sysmem_request_count();
  send_list(box, {1, 0, 0, 0, 0});
  EXPECT_EQ(requests - (ovro_sysmem_request_count() - before_reuse), 2);
  EXPECT_EQ(x->numerator_count, 3);
  EXPECT_EQ(x->denominator_count, 3);
  EXPECT_EQ(ovro_sysmem_live_blocks(), live_blocks);
  // The denominator shrinks from 21 to 3 values, which is 18 doubles less; the numerator is
  // replaced by one of equal size and does not change the total.
  EXPECT_EQ(ovro_sysmem_live_bytes(), live_bytes - 18 * static_cast<int64_t>(sizeof(double)));
}

TEST_F(Instance, TestFilterThenListRenewsArrays) {
  void *box = make_box_with_points(4);
  send(box, "buttertest_double");
  ASSERT_EQ(record(box)->numerator_count, 21);
  const int64_t live_bytes = ovro_sysmem_live_bytes();
  send_list(box, {1, 0, 0, 0, 0});
  EXPECT_EQ(record(box)->numerator_count, 3);
  EXPECT_EQ(record(box)->denominator_count, 3);
  // Here both arrays go from 21 to 3 values, hence twice 18 doubles. A block of the test filter
  // that was not released would make the drop smaller.
  EXPECT_EQ(ovro_sysmem_live_bytes(), live_bytes - 2 * 18 * static_cast<int64_t>(sizeof(double)));
}

TEST_F(Instance, DeletingReleasesEveryBlock) {
  // Counted before any box exists, so the record itself must be gone as well. The first box is
  // deleted with no coefficient arrays at all, the second with all four arrays in place.
  const int64_t blocks = ovro_sysmem_live_blocks();
  void *empty = make_box();
  delete_box(empty);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks);

  void *box = make_box_with_points(8);
  send_list(box, {1, 0, 0, 0, 0});
  // Zero-pole arrays as a dictionary stores them.
  t_sorvane *x = record(box);
  // No list message creates these two arrays, so they are put in by hand; they must be sysmem
  // blocks, since deletion hands them back to that allocator.
  x->zeroes = static_cast<double *>(sysmem_newptr(2 * sizeof(double)));
  x->poles = static_cast<double *>(sysmem_newptr(2 * sizeof(double)));
  delete_box(box);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks);
  EXPECT_TRUE(console.empty());
}

TEST_F(Instance, FailedRecordAllocationGivesNoBox) {
  const int64_t blocks = ovro_sysmem_live_blocks();
  // The argument counts requests from this call on, so 1 fails the very next one, and 0 switches
  // the failure off again.
  ovro_sysmem_fail_request(1);
  EXPECT_EQ(make_box(), nullptr);
  ovro_sysmem_fail_request(0);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks);
}

TEST_F(Instance, EveryAllocationFailureInAListMessageIsSurvived) {
  const std::vector<double> biquad = {0.25, 0.5, 0.25, -0.5, 0.25};
  void *reference = make_box_with_points(8);
  const auto expected = lists_for(reference, biquad);
  ASSERT_EQ(expected.size(), 6u);
  delete_box(reference);
  // A computation sends all of its lists or none of them.
  const std::vector<std::vector<int64_t>> groups = {{5}, {4}, {3, 2, 1}, {0}};
  std::vector<std::vector<int64_t>> dropped;

  // Each round fails a later request, on a new box so that the coefficient arrays have to be
  // allocated again. The loop ends at the first k beyond the number of requests: a message with N
  // requests takes N + 1 rounds.
  for (int64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    void *box = make_box_with_points(8);
    const int64_t blocks = ovro_sysmem_live_blocks();
    const int64_t before = ovro_sysmem_request_count();
    ovro_sysmem_fail_request(k);
    const auto lists = lists_for(box, biquad);
    // Switched off before anything else is done, since a failure that was not reached would
    // otherwise strike a later request.
    ovro_sysmem_fail_request(0);
    // Tells whether the k-th request took place. If the message made 9 requests, k = 9 counts as
    // failed and k = 10 does not.
    const bool failed = ovro_sysmem_request_count() - before >= k;
    const t_sorvane *x = record(box);
    if (x->numerator == nullptr) {
      // The coefficient store failed: no filter, nothing sent.
      EXPECT_TRUE(failed);
      EXPECT_EQ(x->denominator, nullptr);
      EXPECT_EQ(x->numerator_count, 0);
      EXPECT_EQ(x->denominator_count, 0);
      EXPECT_TRUE(lists.empty());
      EXPECT_EQ(ovro_sysmem_live_blocks(), blocks);
    } else {
      std::vector<int64_t> missing;
      std::size_t next = 0;
      for (const SentList &e : expected) {
        // Walks both sequences together: an expected list either matches the next one received or
        // is missing. If outlets 5, 4 and 0 arrived, missing becomes {3, 2, 1} and next ends at 3.
        // A list that is extra or out of place stops next short of the size.
        if (next < lists.size() && lists[next].outlet == e.outlet) {
          EXPECT_EQ(lists[next].values, e.values) << "outlet " << e.outlet;
          ++next;
        } else {
          missing.push_back(e.outlet);
        }
      }
      EXPECT_EQ(next, lists.size()) << "lists out of order";
      if (failed) {
        // One failed request must cost exactly one group. An empty missing is no group either, so
        // a failure that had no effect on the output would be reported.
        EXPECT_NE(std::find(groups.begin(), groups.end(), missing), groups.end());
        dropped.push_back(missing);
      } else {
        EXPECT_TRUE(missing.empty());
      }
      EXPECT_EQ(ovro_sysmem_live_blocks(), blocks + 2); // the two coefficient arrays
    }
    // The same box must recover fully: once memory is available again, the same list gives all six
    // lists with values identical to those of the reference box.
    const auto after = lists_for(box, biquad);
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].outlet, expected[i].outlet);
      EXPECT_EQ(after[i].values, expected[i].values);
    }
    delete_box(box);
    if (!failed) {
      // Every request of the message has failed once: among them the shared
      // storage of each pair, whose first group alone was dropped.
      for (const std::vector<int64_t> &first : {std::vector<int64_t>{5}, {3, 2, 1}}) {
        EXPECT_NE(std::find(dropped.begin(), dropped.end(), first), dropped.end());
      }
      break;
    }
  }
}
