// Whether a filter is stable as the plot says it: from the largest pole
// radius, poles on the unit circle counting as unstable, or from an
// impulse response that reaches inf or NaN or ends far above its start.
#include "plot_stability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

struct PoleCase {
  const char *name;
  std::vector<RootMark> poles;
  const char *note;
};

class PoleStability : public ::testing::TestWithParam<PoleCase> {};

TEST_P(PoleStability, SaysTheLargestRadius) {
  EXPECT_EQ(pole_stability(GetParam().poles, NoteLength::full), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Poles, PoleStability,
    ::testing::Values(
        PoleCase{"Inside", {{{0.5, 0.5}, 1}, {{0.9, 0}, 1}}, "largest pole radius 0.9: stable"},
        PoleCase{"Outside",
                 {{{0.9, 0.45}, 1}, {{0.9, -0.45}, 1}},
                 "largest pole radius 1.00623: unstable"},
        // z = -1 as the eigenvalues give it, a rounding inside the circle.
        PoleCase{"OnTheCircle",
                 {{{-0.99999999999999978, 0}, 1}},
                 "largest pole radius 1 (on the unit circle): unstable"},
        PoleCase{"JustInside", {{{1 - 1e-6, 0}, 2}}, "largest pole radius 0.999999: stable"},
        PoleCase{"None", {}, "largest pole radius 0: stable"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ImpulseCase {
  const char *name;
  size_t size;
  std::function<double(size_t)> sample;
  std::optional<std::string> note;
};

class ImpulseStability : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P(ImpulseStability, SaysWhatTheResponseShows) {
  const ImpulseCase &c = GetParam();
  std::vector<double> impulse(c.size);
  for (size_t n = 0; n < c.size; ++n) {
    impulse[n] = c.sample(n);
  }
  EXPECT_EQ(impulse_stability(impulse, NoteLength::full), c.note);
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Responses, ImpulseStability,
    ::testing::Values(
        ImpulseCase{"Decaying", 512, [](size_t n) { return std::pow(0.9, n); },
                    "impulse response shows no growth in 512 samples"},
        // 1.01^n: the last eighth reaches 1.01^511 = 161, the first quarter
        // 1.01^127 = 3.54, 45.6 times less.
        ImpulseCase{"Growing", 512, [](size_t n) { return std::pow(1.01, n); },
                    "impulse response grows 45.6 times: unstable"},
        // Growth by less than 20 dB is not taken for instability.
        ImpulseCase{"GrowingALittle", 512, [](size_t n) { return std::pow(1.003, n); },
                    "impulse response shows no growth in 512 samples"},
        ImpulseCase{"Infinite", 512, [](size_t n) { return n < 40 ? 1e300 * n : inf; },
                    "impulse response reaches inf at n = 40: unstable"},
        ImpulseCase{"NaN", 512,
                    [](size_t n) { return n == 7 ? std::numeric_limits<double>::quiet_NaN() : 1; },
                    "impulse response reaches NaN at n = 7: unstable"},
        ImpulseCase{"LateStart", 64, [](size_t n) { return n < 32 ? 0 : 1; },
                    "impulse response grows from 0 to 1: unstable"},
        ImpulseCase{"Zero", 64, [](size_t) { return 0; },
                    "impulse response shows no growth in 64 samples"},
        ImpulseCase{"TooShort", 7, [](size_t n) { return std::pow(10, n); }, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// In an overlay's list of boxes the notes are brief.
TEST(BriefStability, NamesThePoleRadiusAndTheImpulseShortly) {
  const std::vector<RootMark> poles{{{1.5, 0}, 1}};
  EXPECT_EQ(pole_stability(poles, NoteLength::brief), "pole radius 1.5: unstable");
  const std::vector<double> impulse(16, inf);
  EXPECT_EQ(impulse_stability(impulse, NoteLength::brief),
            "impulse reaches inf at n = 0: unstable");
}

} // namespace
