// The list message: five numbers give a biquad in coefficient form and send
// all six lists, right to left; any other list is ignored.
#include "response_fixture.h"

#include <ostream>
#include <string>

class ListMessage : public ResponseBox {};

// The box is made without a point count, which gives 512 points, and with no outlet connected. The
// filter is a smoother whose lists can be worked out by hand, so the stored record and the values
// sent are both checked.
TEST_F(ListMessage, StoresTheBiquadAndSendsSixListsRightToLeft) {
  void *box = make_box();
  for (int64_t i = 0; i < 6; ++i) {
    ASSERT_EQ(outlet_isconnected(ovro_outlet_get(box, i)), 0);
  }
  const auto lists = lists_for(box, {0.25, 0.5, 0.25, 0, 0});
  ASSERT_EQ(outlet_order(), six_list_order);
  for (const SentList &s : lists) {
    EXPECT_EQ(s.selector, "list");
    EXPECT_EQ(s.values.size(), 512u);
  }
  const t_sorvane *x = record(box);
  // The counts are asserted first because the lines below read three values straight from the
  // arrays.
  ASSERT_EQ(x->numerator_count, 3);
  ASSERT_EQ(x->denominator_count, 3);
  EXPECT_EQ(std::vector<double>(x->numerator, x->numerator + 3),
            (std::vector<double>{0.25, 0.5, 0.25}));
  // The message carries b0, b1, b2, a1 and a2 but no a0; the leading 1 is put in when the biquad
  // is stored.
  EXPECT_EQ(std::vector<double>(x->denominator, x->denominator + 3),
            (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(x->zpk_mode, 0);

  const auto &step = last_from(5);
  // The step response is the running sum of the impulse response: 0.25, then 0.25 + 0.5 = 0.75,
  // then 1 from there on.
  expect_values_near({step.begin(), step.begin() + 4}, {0.25, 0.75, 1, 1}, 1e-15);
  const auto &impulse = last_from(4);
  expect_values_near({impulse.begin(), impulse.begin() + 4}, {0.25, 0.5, 0.25, 0}, 0.0);
  const auto &magnitude = last_from(0);
  EXPECT_NEAR(magnitude.front(), 1.0, 1e-15);
  // The magnitude is cos(w/2) squared, which falls from point to point. The grid stops one step
  // short of pi, where the filter has its double zero, so the last value is sin(pi/1024) squared,
  // about 9.4e-6: above 0 and below 1e-4.
  for (std::size_t i = 1; i < magnitude.size(); ++i) {
    ASSERT_LT(magnitude[i], magnitude[i - 1]) << "point " << i;
  }
  EXPECT_GT(magnitude.back(), 0.0);
  EXPECT_LT(magnitude.back(), 1e-4);
  EXPECT_TRUE(console.empty());
}

TEST_F(ListMessage, IdentityGivesUnitMagnitudeZeroPhaseAndUnitPulse) {
  void *box = make_box_with_points(8);
  lists_for(box, {1, 0, 0, 0, 0});
  expect_values_near(last_from(0), std::vector<double>(8, 1.0), 0.0);
  for (int64_t outlet : {1, 2, 3}) {
    SCOPED_TRACE(outlet);
    expect_values_near(last_from(outlet), std::vector<double>(8, 0.0), 0.0);
  }
  expect_values_near(last_from(4), {1, 0, 0, 0, 0, 0, 0, 0}, 0.0);
  expect_values_near(last_from(5), std::vector<double>(8, 1.0), 0.0);
}

struct IgnoredCase {
  const char *name;
  std::vector<double> values;
};

// Test names carry the case; gtest prints only the name.
void PrintTo(const IgnoredCase &c, std::ostream *os) { *os << c.name; }

class IgnoredLists : public ResponseBox, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredLists, ChangeNothingAndSendNothing) {
  void *box = make_box_with_points(4);
  // A valid list goes first, so that an ignored one has stored values it could overwrite.
  send_list(box, {0.5, 0.25, 0.125, 0.1, 0.05});
  const t_sorvane *x = record(box);
  const double *numerator = x->numerator;
  sent.clear();
  // Taken after the setup. An unchanged count and numerator pointer rule out a new allocation,
  // even one that would hold equal values.
  const int64_t requests = ovro_sysmem_request_count();
  send_list(box, GetParam().values);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(ovro_sysmem_request_count(), requests);
  EXPECT_EQ(x->numerator, numerator);
  EXPECT_EQ(std::vector<double>(x->numerator, x->numerator + 3),
            (std::vector<double>{0.5, 0.25, 0.125}));
  EXPECT_EQ(std::vector<double>(x->denominator, x->denominator + 3),
            (std::vector<double>{1, 0.1, 0.05}));
  EXPECT_TRUE(console.empty());
}

// The lengths 0, 1, 4 and 6 lie on both sides of the accepted five.
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredLists,
                         ::testing::Values(IgnoredCase{"empty", {}}, IgnoredCase{"one", {1}},
                                           IgnoredCase{"four", {1, 0, 0, 0}},
                                           IgnoredCase{"six", {1, 0, 0, 0, 0, 0}}),
                         [](const ::testing::TestParamInfo<IgnoredCase> &info) {
                           return info.param.name;
                         });

TEST_F(ListMessage, EveryAtomIsConvertedWhateverItsType) {
  void *box = make_box_with_points(4);
  sent.clear();
  // The number of atoms decides, not their type: the long 2 becomes 2.0 and the symbol becomes 0,
  // so the numerator is 2, 0, 0.5.
  send(box, "list", {long_atom(2), sym_atom("word"), float_atom(0.5), long_atom(0), long_atom(0)});
  const t_sorvane *x = record(box);
  EXPECT_EQ(std::vector<double>(x->numerator, x->numerator + 3), (std::vector<double>{2, 0, 0.5}));
  EXPECT_EQ(outlet_order(), six_list_order);
  expect_values_near(last_from(4), {2, 0, 0.5, 0}, 0.0);
}

TEST_F(ListMessage, LeavesZeroPoleFormForTheNewBiquad) {
  void *box = make_box_with_points(4);
  send_list(box, {1, 0, 0, 0, 0});
  // The instance in zero-pole form: one zero at 0.5 and one pole at -0.5.
  t_sorvane *x = record(box);
  // The arrays come from the host's allocator and the test does not free them; once stored they
  // belong to the record. Each root takes two values, real then imaginary, so zero_value_count is
  // 2 for one zero.
  x->zeroes = static_cast<double *>(sysmem_newptr(2 * sizeof(double)));
  x->poles = static_cast<double *>(sysmem_newptr(2 * sizeof(double)));
  x->zeroes[0] = 0.5;
  x->zeroes[1] = 0.0;
  x->poles[0] = -0.5;
  x->poles[1] = 0.0;
  x->zero_value_count = 2;
  x->gain = 7.0;
  x->numerator_count = 2; // the arrays hold 3; the record is rebuilt below
  x->denominator_count = 2;
  x->zpk_mode = 1;

  // If the zero-pole form stayed in use, point 0 would give 7 * 0.5 / 1.5, about 2.33, instead of
  // 1.
  lists_for(box, {0.5, 0.5, 0, 0, 0});
  EXPECT_EQ(x->zpk_mode, 0);
  EXPECT_EQ(x->numerator_count, 3);
  // |cos(w/2)| and -w/2 describe the biquad, not the zeroes and poles.
  std::vector<double> magnitude;
  std::vector<double> phase;
  for (int i = 0; i < 4; ++i) {
    const double w = i * 3.141592653589793 / 4.0;
    magnitude.push_back(std::cos(w / 2.0));
    phase.push_back(-w / 2.0);
  }
  expect_values_near(last_from(0), magnitude, 1e-15);
  expect_values_near(last_from(1), phase, 1e-15);
}
