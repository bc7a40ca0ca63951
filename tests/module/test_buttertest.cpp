// Behaviour tests of the built-in order-20 test filter, loaded in double
// and in single precision through the host.
#include "box/sorvane.h"
#include "box_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int64_t magnitude = 0;
constexpr int64_t impulse = 4;
const std::vector<int64_t> right_to_left = {5, 4, 3, 2, 1, 0};

// The largest absolute value of each block of 64 samples.
std::vector<double> block_peaks(const std::vector<double> &samples) {
  std::vector<double> peaks;
  // The last block may be short, so its end is capped at the sample count. The 512 samples used
  // here make 8 blocks.
  for (size_t start = 0; start < samples.size(); start += 64) {
    double peak = 0.0;
    for (size_t i = start; i < std::min(start + 64, samples.size()); ++i) {
      peak = std::max(peak, std::fabs(samples[i]));
    }
    peaks.push_back(peak);
  }
  return peaks;
}

class Buttertest : public SorvaneBox {
protected:
  t_sorvane *make() { return static_cast<t_sorvane *>(make_box()); }

  // Copies the values, because a later message can write into the same array. A null pointer with
  // count 0 gives an empty vector.
  static std::vector<double> numerator_of(const t_sorvane *x) {
    return {x->numerator, x->numerator + x->numerator_count};
  }
  static std::vector<double> denominator_of(const t_sorvane *x) {
    return {x->denominator, x->denominator + x->denominator_count};
  }
};

TEST_F(Buttertest, DoublePrecisionIsTheButterworthLowpass) {
  t_sorvane *x = make();
  send(x, "buttertest_double");
  ASSERT_EQ(outlet_order(), right_to_left);
  const std::vector<double> &m = last_from(magnitude);
  ASSERT_EQ(m.size(), 512u);
  EXPECT_NEAR(m[0], 1.0, 1e-4);
  for (size_t i = 0; i <= 80; ++i) {
    EXPECT_GT(m[i], 0.999) << "point " << i;
  }
  // Point i lies at i/512 of the way from 0 to the Nyquist frequency, so the half-power gain
  // 1/sqrt(2) is crossed between 0.1797 and 0.1816 of Nyquist.
  EXPECT_GT(m[92], 1.0 / std::sqrt(2.0));
  EXPECT_LT(m[93], 1.0 / std::sqrt(2.0));
  for (size_t i = 116; i < m.size(); ++i) {
    EXPECT_LT(m[i], 0.01) << "point " << i;
  }
}

TEST_F(Buttertest, DoublePrecisionImpulseResponseIsBoundedAndDecays) {
  t_sorvane *x = make();
  send(x, "buttertest_double");
  const std::vector<double> &h = last_from(impulse);
  ASSERT_EQ(h.size(), 512u);
  const std::vector<double> peaks = block_peaks(h);
  EXPECT_LT(peaks[0], 0.16);
  // The response of a stable filter dies away, so the peak of a block must lie below that of the
  // block before it.
  for (size_t b = 1; b < peaks.size(); ++b) {
    EXPECT_LT(peaks[b], peaks[b - 1]) << "block " << b;
  }
  EXPECT_LT(peaks.back(), 1e-6);
}

TEST_F(Buttertest, SinglePrecisionLosesTheGainAndGrowsWithoutBound) {
  t_sorvane *x = make();
  send(x, "buttertest_float");
  ASSERT_EQ(outlet_order(), right_to_left);
  EXPECT_NEAR(last_from(magnitude)[0], 0.0022, 0.0001);
  const std::vector<double> &h = last_from(impulse);
  ASSERT_EQ(h.size(), 512u);
  // Rounding the coefficients to float moves poles outside the unit circle, so the response grows
  // instead of dying away, and the gain at frequency 0 falls from 1 to about 0.0022.
  EXPECT_GT(std::fabs(h[200]), 1e20);
  const std::vector<double> peaks = block_peaks(h);
  for (size_t b = 1; b < peaks.size(); ++b) {
    EXPECT_GT(peaks[b], peaks[b - 1]) << "block " << b;
  }
}

TEST_F(Buttertest, SinglePrecisionValuesAreTheNearestFloatsOfTheDoubleOnes) {
  t_sorvane *x = make();
  send(x, "buttertest_double");
  // Taken as copies before the second message, which overwrites the arrays they come from.
  const std::vector<double> b = numerator_of(x);
  const std::vector<double> a = denominator_of(x);
  ASSERT_EQ(b.size(), 21u);
  ASSERT_EQ(a.size(), 21u);
  EXPECT_EQ(a[0], 1.0);
  send(x, "buttertest_float");
  ASSERT_EQ(x->numerator_count, 21);
  ASSERT_EQ(x->denominator_count, 21);
  for (size_t k = 0; k < 21; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(x->numerator[k], static_cast<double>(static_cast<float>(b[k])));
    EXPECT_EQ(x->denominator[k], static_cast<double>(static_cast<float>(a[k])));
  }
}

TEST_F(Buttertest, DoubleNumeratorIsTheOrder20BinomialRow) {
  t_sorvane *x = make();
  send(x, "buttertest_double");
  ASSERT_EQ(x->numerator_count, 21);
  double binomial = 1.0;
  for (int k = 0; k <= 20; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(x->numerator[k] / x->numerator[0], binomial, binomial * 1e-12);
    // C(20, k+1) = C(20, k) * (20 - k) / (k + 1) gives 1, 20, 190 and so on. Dividing by
    // numerator[0] above removes the overall gain.
    binomial = binomial * (20 - k) / (k + 1);
  }
}

struct sequence_case {
  std::string name;
  std::string message;
};

class ButtertestSequence : public Buttertest,
                           public ::testing::WithParamInterface<sequence_case> {};

TEST_P(ButtertestSequence, ReusesItsArraysAndLeavesZeroPoleForm) {
  t_sorvane *x = make();
  send(x, GetParam().message.c_str());
  const double *numerator = x->numerator;
  const double *denominator = x->denominator;
  // Set by hand, so that the check for 0 below shows the message itself leaving zero-pole form,
  // and not the mode left by the first message.
  x->zpk_mode = 1;
  sent.clear();
  send(x, GetParam().message.c_str());
  EXPECT_EQ(x->numerator, numerator);
  EXPECT_EQ(x->denominator, denominator);
  EXPECT_EQ(x->zpk_mode, 0);
  EXPECT_EQ(outlet_order(), right_to_left);
}

INSTANTIATE_TEST_SUITE_P(Messages, ButtertestSequence,
                         ::testing::Values(sequence_case{"Double", "buttertest_double"},
                                           sequence_case{"Float", "buttertest_float"}),
                         [](const auto &info) { return info.param.name; });

TEST_F(Buttertest, AfterABiquadListTakesArraysOf21) {
  t_sorvane *x = make();
  send_list(x, {1, 0, 0, 0, 0});
  ASSERT_EQ(x->numerator_count, 3);
  send(x, "buttertest_double");
  EXPECT_EQ(x->numerator_count, 21);
  EXPECT_EQ(x->denominator_count, 21);
  // First and last are equal because C(20, 0) and C(20, 20) are both 1, times the same gain.
  EXPECT_EQ(x->numerator[20], x->numerator[0]);
  EXPECT_EQ(x->denominator[20], 0.000612913196794595);
}

// A failed store leaves the instance without a filter and sends nothing;
// failures inside the computations leave the stored filter in place.
TEST_F(Buttertest, SurvivesEveryAllocationFailure) {
  t_sorvane *x = make();
  bool succeeded = false;
  // The bound of 100 ends the loop if no message ever gets through.
  for (int64_t k = 1; !succeeded && k < 100; ++k) {
    SCOPED_TRACE(k);
    // Puts arrays of 3 back in each round, so the message must allocate for 21 values again
    // instead of reusing arrays from the round before.
    send_list(x, {1, 0, 0, 0, 0});
    sent.clear();
    ovro_sysmem_fail_request(k);
    send(x, "buttertest_float");
    ovro_sysmem_fail_request(0);
    succeeded = sent.size() == 6;
    // One null pointer requires both to be null: a numerator without its denominator must not
    // remain.
    if (x->numerator == nullptr || x->denominator == nullptr) {
      EXPECT_EQ(x->numerator, nullptr);
      EXPECT_EQ(x->denominator, nullptr);
      EXPECT_EQ(x->numerator_count, 0);
      EXPECT_EQ(x->denominator_count, 0);
      EXPECT_TRUE(sent.empty());
    } else {
      EXPECT_EQ(x->numerator_count, 21);
      // The rounded value shows that the new filter is stored, not the list sent before.
      EXPECT_EQ(x->denominator[1], static_cast<double>(-12.737817f));
    }
  }
  EXPECT_TRUE(succeeded);
}

} // namespace
