// The conversions where SciPy's behaviour is a fault or undefined: designs
// of small gain (SciPy's sos2zpk and ss2zpk lose or spoil their zeroes
// there), designs without roots, and conjugate pairs that do not pair.
#include "design/biquad_sections.h"
#include "design/coefficient_expansion.h"
#include "design/iir_design.h"
#include "design/state_space.h"

#include "design_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// butter(10, 0.02): gain 7.7e-16, so the first section's numerator is
// 7.7e-16 (1, 2, 1). SciPy's sos2zpk drops coefficients below 1e-14 and
// reports its two zeroes at 0; both stay at -1 here.
TEST(design_sections, small_gain_keeps_every_zero) {
  const zpk_design design =
      design_iir({iir_family::butterworth, filter_response::lowpass, 10, 0, {0.02, 0}});
  ASSERT_LT(design.gain, 1e-14);
  const std::vector<biquad_section> sections = zpk_to_sections(design);
  ASSERT_EQ(sections.size(), 5U);
  ASSERT_LT(std::abs(sections[0].b[0]), 1e-14);
  const zpk_design back = sections_to_zpk(sections);
  ASSERT_EQ(back.zeroes.size(), 10U);
  for (const auto &zero : back.zeroes) {
    EXPECT_LT(std::abs(zero + 1.0), 1e-7) << zero;
  }
  EXPECT_LE(root_set_error(back.poles, design.poles), 1e-12);
  EXPECT_LE(relative_error(back.gain, design.gain), 1e-14);
}

// Odd counts are padded with a pole and a zero at the origin; a design
// without roots is its gain; an all-zero numerator is gain 0.
TEST(design_sections, padding_pure_gain_and_zero_numerator) {
  const zpk_design odd{{{-1.0, 0.0}}, {{0.5, 0.0}}, 2.0};
  const std::vector<biquad_section> one = zpk_to_sections(odd);
  ASSERT_EQ(one.size(), 1U);
  EXPECT_EQ(one[0].b[0], 2.0);
  EXPECT_EQ(one[0].b[1], 2.0);
  EXPECT_EQ(one[0].b[2], 0.0);
  EXPECT_EQ(one[0].a[1], -0.5);
  EXPECT_EQ(one[0].a[2], 0.0);

  const std::vector<biquad_section> pure = zpk_to_sections({{}, {}, 3.0});
  ASSERT_EQ(pure.size(), 1U);
  EXPECT_EQ(pure[0].b[0], 3.0);
  EXPECT_EQ(pure[0].b[1], 0.0);
  EXPECT_EQ(pure[0].a[0], 1.0);
  EXPECT_EQ(pure[0].a[1], 0.0);

  const biquad_section silent{{0.0, 0.0, 0.0}, {1.0, -0.5, 0.0}};
  const zpk_design back = sections_to_zpk(std::span(&silent, 1));
  EXPECT_EQ(back.gain, 0.0);
  EXPECT_EQ(back.zeroes.size(), 2U);
  EXPECT_EQ(back.poles.size(), 2U);
}

// A complex root without its conjugate cannot be put in real sections:
// NaN sections, never a silent wrong filter.
TEST(design_sections, unpaired_complex_root_gives_nan) {
  const zpk_design unpaired{{{0.0, 1.0}, {0.0, 1.0}}, {{0.5, 0.5}, {0.5, -0.5}}, 1.0};
  const std::vector<biquad_section> sections = zpk_to_sections(unpaired);
  ASSERT_EQ(sections.size(), 1U);
  EXPECT_TRUE(std::isnan(sections[0].b[0]) && std::isnan(sections[0].a[1]));
}

// butter(10, 0.02) has D = gain = 7.7e-16: SciPy's zpk2ss drops the
// numerator's leading coefficients below 1e-14 and gives D = 0 (and its
// ss2zpk then 8 zeroes and a gain of 2.1e-14); here D is b0 and C the
// rest of the numerator less D times the denominator.
TEST(design_state_space, small_feedthrough_is_kept) {
  const zpk_design design =
      design_iir({iir_family::butterworth, filter_response::lowpass, 10, 0, {0.02, 0}});
  const state_space system = zpk_to_state_space(design);
  const coefficient_design tf = expand_design(design);
  EXPECT_EQ(system.d, tf.numerator[0]);
  EXPECT_LE(relative_error(system.d, design.gain), 1e-15);
  for (std::size_t j = 0; j < 10; ++j) {
    EXPECT_EQ(system.c[j], tf.numerator[j + 1] - tf.numerator[0] * tf.denominator[j + 1]);
  }
}

struct small_gain_case {
  const char *name;
  iir_request request;
};

void PrintTo(const small_gain_case &c, std::ostream *out) { *out << c.name; }

class state_space_small_gain : public testing::TestWithParam<small_gain_case> {};

// zpk -> ss -> zpk for designs of small gain: SciPy's ss2zpk gives
// butter(4, 0.01)'s zeroes 2e-2 away from -1 (its numerator is a
// difference of two polynomials that agree to about 1e-7); here the numerator
// comes back to 1e-9 of its size and the gain to 1e-9. The poles are
// compared as the denominator: clustered near z = 1 they are as
// ill-conditioned in the companion matrix A as in any coefficient form.
TEST_P(state_space_small_gain, round_trip_keeps_numerator) {
  const zpk_design design = design_iir(GetParam().request);
  const zpk_design back = state_space_to_zpk(zpk_to_state_space(design));
  ASSERT_EQ(back.zeroes.size(), design.zeroes.size());
  const coefficient_design ours = expand_design(back);
  const coefficient_design theirs = expand_design(design);
  EXPECT_LE(coefficient_difference(ours.numerator, theirs.numerator), 1e-9);
  EXPECT_LE(relative_error(back.gain, design.gain), 1e-9);
  EXPECT_LE(coefficient_difference(ours.denominator, theirs.denominator), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    design_conversions, state_space_small_gain,
    testing::Values(
        small_gain_case{"butterworth_lowpass_4",
                        {iir_family::butterworth, filter_response::lowpass, 4, 0, {0.01, 0}}},
        small_gain_case{"butterworth_lowpass_10",
                        {iir_family::butterworth, filter_response::lowpass, 10, 0, {0.02, 0}}},
        small_gain_case{"chebyshev1_lowpass_6",
                        {iir_family::chebyshev1, filter_response::lowpass, 6, 1, {0.02, 0}}},
        small_gain_case{"butterworth_bandpass_3",
                        {iir_family::butterworth, filter_response::bandpass, 3, 0, {0.01, 0.02}}},
        small_gain_case{"chebyshev2_lowpass_8",
                        {iir_family::chebyshev2, filter_response::lowpass, 8, 80, {0.05, 0}}}),
    [](const testing::TestParamInfo<small_gain_case> &info) {
      return std::string(info.param.name);
    });

} // namespace
