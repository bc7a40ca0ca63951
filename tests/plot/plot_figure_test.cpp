// What a figure shows, worked out from hand-made box records: panel labels,
// the points of each curve and where values left out break it, the axis
// ranges, the magnitude's dB range, stems and lines, the frequency axis in
// Hz, titles that fit, notes clear of the curves, empty panels, overlays,
// the pole-zero panel and the file names of several figures.
#include "plot_figure.h"
#include "plot_notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<Value> numbers(const std::vector<double> &values) {
  return {values.begin(), values.end()};
}

// The pieces of a panel's one curve; none when it has no curve.
std::vector<CurvePiece> pieces(const Panel &panel) {
  // An overlay has a curve for each box, so its tests read panel.curves themselves; here a second
  // curve fails the check, but the first one's pieces still come back.
  EXPECT_LE(panel.curves.size(), 1u);
  return panel.curves.empty() ? std::vector<CurvePiece>{} : panel.curves[0].pieces;
}

PlotOptions with_log_frequency() {
  PlotOptions options;
  options.log_frequency = true;
  return options;
}

PlotOptions with_linear_magnitude() {
  PlotOptions options;
  options.linear_magnitude = true;
  return options;
}

// A box with six connected outlets and no list sent yet. A test fills it with send_all or send,
// changes the record where it needs to, and then calls figure or panel, which build the figure
// anew from the record as it stands.
class FigureOfABox : public ::testing::Test {
protected:
  FigureOfABox() {
    box.name = "f";
    box.class_name = "sorvane";
    box.outlets.resize(6);
    for (OutletRecord &outlet : box.outlets) {
      outlet.connected = true;
    }
  }

  // Every outlet sends the values, in answer to one message.
  void send_all(const std::vector<Value> &values, const std::string &message = "buttertest_double",
                int64_t line = 2) {
    // One number for all six lists marks them as the answer to the same message; a higher number
    // on one list later makes the rest older, and their panels then say so.
    ++sequence;
    for (OutletRecord &outlet : box.outlets) {
      outlet.sent = SentList{values, message, line, sequence, nullptr};
    }
  }

  void send(size_t outlet, const std::vector<Value> &values, const std::string &message,
            int64_t line) {
    box.outlets[outlet].sent = SentList{values, message, line, ++sequence, nullptr};
  }

  Figure figure(const PlotOptions &options = {}) const {
    const BoxRecord *boxes[] = {&box};
    return make_figure(boxes, options);
  }

  Panel panel(size_t index, const PlotOptions &options = {}) const {
    return figure(options).panels.at(index);
  }

  BoxRecord box;
  int64_t sequence = 0;
};

struct PanelLabels {
  size_t index;
  const char *title;
  const char *y_label;
  PanelAxis axis;
};

class PanelLabel : public FigureOfABox, public ::testing::WithParamInterface<PanelLabels> {};

TEST_P(PanelLabel, NamesItsOutletAndUnit) {
  const PanelLabels &expected = GetParam();
  // Nothing has been sent here, so the labels must not depend on there being a list.
  const Panel shown = panel(expected.index);
  EXPECT_EQ(shown.outlet, static_cast<int64_t>(expected.index));
  EXPECT_EQ(shown.title, expected.title);
  EXPECT_EQ(shown.y_label, expected.y_label);
  EXPECT_EQ(shown.axis, expected.axis);
}

INSTANTIATE_TEST_SUITE_P(
    Outlets, PanelLabel,
    ::testing::Values(PanelLabels{0, "magnitude response", "magnitude (dB)", PanelAxis::frequency},
                      PanelLabels{1, "phase response (unwrapped)", "phase (rad)",
                                  PanelAxis::frequency},
                      PanelLabels{2, "phase delay", "phase delay (samples)", PanelAxis::frequency},
                      PanelLabels{3, "group delay", "group delay (samples)", PanelAxis::frequency},
                      PanelLabels{4, "impulse response", "amplitude", PanelAxis::sample_index},
                      PanelLabels{5, "step response", "amplitude", PanelAxis::sample_index}));

// With 20 log10, 1 becomes 0 dB, 0.1 becomes -20 and 0.01 becomes -40. The zero would be -inf and
// breaks the curve in two; the negative value has no logarithm, and at the end of the list it
// starts no third piece.
TEST_F(FigureOfABox, MagnitudeInDecibelsLeavesOutZeroAndNegative) {
  send_all(numbers({1, 0.1, 0, 0.01, -0.5}));
  const Panel shown = panel(0);
  ASSERT_EQ(pieces(shown).size(), 2u);
  EXPECT_EQ(pieces(shown)[0].y, (std::vector<double>{0, -20}));
  ASSERT_EQ(pieces(shown)[1].y.size(), 1u);
  EXPECT_DOUBLE_EQ(pieces(shown)[1].y[0], -40);
  // A note longer than the panel is wide goes on in a second line.
  EXPECT_EQ(shown.notes,
            (std::vector<std::string>{"left out: 1 zero (-inf dB), 1 negative", "(no dB)"}));
}

// A ratio of 0 is an ordinary value on the linear scale, so it is drawn and no note is needed.
TEST_F(FigureOfABox, LinearMagnitudeDrawsTheRatio) {
  send_all(numbers({1, 0.1, 0}));
  const Panel shown = panel(0, with_linear_magnitude());
  EXPECT_EQ(shown.y_label, "magnitude (linear ratio)");
  ASSERT_EQ(pieces(shown).size(), 1u);
  EXPECT_EQ(pieces(shown)[0].y, (std::vector<double>{1, 0.1, 0}));
  EXPECT_TRUE(shown.notes.empty());
}

// Point i of N lies at i / (2N): with N = 4 the last is 3 / 8 = 0.375, yet the axis runs on to
// 0.5, half the sample rate.
TEST_F(FigureOfABox, FrequenciesAreTheAnalysisGrid) {
  send_all(numbers({1, 2, 3, 4}));
  const Panel shown = panel(1);
  ASSERT_EQ(pieces(shown).size(), 1u);
  EXPECT_EQ(pieces(shown)[0].x, (std::vector<double>{0, 0.125, 0.25, 0.375}));
  EXPECT_EQ(shown.x_range.low, 0);
  EXPECT_EQ(shown.x_range.high, 0.5);
}

// The point at frequency 0 has no logarithm, so the value 1 is missing and the curve starts at 2.
// Unlike values left out for what they are, it gets no note.
TEST_F(FigureOfABox, LogFrequencyLeavesOutZeroAndTakesLogarithms) {
  send_all(numbers({1, 2, 3, 4}));
  const Panel shown = panel(1, with_log_frequency());
  ASSERT_EQ(pieces(shown).size(), 1u);
  ASSERT_EQ(pieces(shown)[0].x.size(), 3u);
  EXPECT_DOUBLE_EQ(pieces(shown)[0].x[0], std::log10(0.125));
  EXPECT_DOUBLE_EQ(pieces(shown)[0].x[2], std::log10(0.375));
  EXPECT_EQ(pieces(shown)[0].y, (std::vector<double>{2, 3, 4}));
  // The axis starts at the tick below the lowest point, 0.1.
  EXPECT_DOUBLE_EQ(shown.x_range.low, std::log10(0.1));
  EXPECT_DOUBLE_EQ(shown.x_range.high, std::log10(0.5));
  EXPECT_TRUE(shown.notes.empty());
  EXPECT_EQ(figure(with_log_frequency()).x_label_frequency,
            "normalised frequency (cycles/sample, log)");
}

// The axis must reach past both end samples, so that the first and last stems do not fall on the
// frame.
TEST_F(FigureOfABox, SamplesAreIndexedFromZero) {
  send_all(numbers({0.5, 0.25, 0.125}));
  const Panel shown = panel(4);
  ASSERT_EQ(pieces(shown).size(), 1u);
  EXPECT_EQ(pieces(shown)[0].x, (std::vector<double>{0, 1, 2}));
  EXPECT_LT(shown.x_range.low, 0);
  EXPECT_GT(shown.x_range.high, 2);
}

struct LeftOutCase {
  const char *name;
  std::vector<Value> values;
  std::vector<std::vector<double>> pieces; // y of each piece
  const char *note;                        // "" for none
};

class ValuesLeftOut : public FigureOfABox, public ::testing::WithParamInterface<LeftOutCase> {};

// Phase response (outlet 1): no dB conversion, so only the list decides.
TEST_P(ValuesLeftOut, BreakTheCurveAndAreSaid) {
  const LeftOutCase &c = GetParam();
  send_all(c.values);
  const Panel shown = panel(1);
  std::vector<std::vector<double>> pieces;
  // The local vector hides the helper of the same name, hence the leading colons.
  for (const CurvePiece &piece : ::pieces(shown)) {
    EXPECT_EQ(piece.x.size(), piece.y.size());
    pieces.push_back(piece.y);
  }
  EXPECT_EQ(pieces, c.pieces);
  const std::vector<std::string> notes =
      std::string(c.note).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note};
  EXPECT_EQ(shown.notes, notes);
  // Nothing left out may stretch the axis.
  EXPECT_TRUE(std::isfinite(shown.y_range.low) && std::isfinite(shown.y_range.high));
}

// Each run of drawable values is a piece of its own, and neighbouring gaps count as one: in
// NanAndInfinities inf and -inf together separate 2, 3 from 4. Gaps at the ends add no empty
// pieces. Finite values beyond 1e300 in size are left out as well, while a long is drawn like a
// double, as the 3 is.
INSTANTIATE_TEST_SUITE_P(
    Lists, ValuesLeftOut,
    ::testing::Values(
        LeftOutCase{"AllFinite", numbers({1, 2, 3}), {{1, 2, 3}}, ""},
        LeftOutCase{"NanAndInfinities",
                    numbers({1, nan, 2, 3, inf, -inf, 4}),
                    {{1}, {2, 3}, {4}},
                    "left out: 1 NaN, 1 inf, 1 -inf"},
        LeftOutCase{
            "LeadingAndTrailing", numbers({nan, 1, 2, inf}), {{1, 2}}, "left out: 1 NaN, 1 inf"},
        LeftOutCase{"NothingDrawable", numbers({nan, inf}), {}, "left out: 1 NaN, 1 inf"},
        LeftOutCase{"BeyondTheLargestDrawn",
                    numbers({1, 1e301, -2e305, 2}),
                    {{1}, {2}},
                    "left out: 2 beyond 1e300"},
        LeftOutCase{"SymbolsAndLongs",
                    {int64_t{3}, std::string("x"), 0.5},
                    {{3}, {0.5}},
                    "left out: 1 not a number"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RangeCase {
  const char *name;
  std::vector<double> values;
  size_t panel;
};

class ValueRange : public FigureOfABox, public ::testing::WithParamInterface<RangeCase> {};

// Every drawn value inside the range, never on its edge, and the range wide
// enough that the plotting library can label it (it hangs on a span of a
// few ulps).
TEST_P(ValueRange, HoldsEveryValueWithRoomToLabel) {
  const RangeCase &c = GetParam();
  send_all(numbers(c.values));
  const Panel shown = panel(c.panel);
  const AxisRange range = shown.y_range;
  // The span of -1e300 to 1e300 is 2e300 before any margin, and it must stay finite with the
  // margin added.
  ASSERT_TRUE(std::isfinite(range.high - range.low));
  const double size = std::max(std::abs(range.low), std::abs(range.high));
  // At least a hundredth of the larger bound. In RoundingNoise the values differ by one ulp of 1,
  // about 2.2e-16, so the range must come from their size and not from their spread.
  EXPECT_GE(range.high - range.low, 0.01 * size);
  for (const CurvePiece &piece : pieces(shown)) {
    for (double y : piece.y) {
      EXPECT_GT(y, range.low);
      EXPECT_LT(y, range.high);
    }
  }
  // Stems start at 0, so a sample panel must hold 0 inside its range even when each value is 10 or
  // more, as in StemsAwayFromZero.
  if (shown.axis == PanelAxis::sample_index) {
    EXPECT_LT(range.low, 0);
    EXPECT_GT(range.high, 0);
  }
}

// ConstantZero has neither spread nor size to derive a range from, and needs a width all the same
// because the drawn zeroes must lie strictly inside.
INSTANTIATE_TEST_SUITE_P(Lists, ValueRange,
                         ::testing::Values(RangeCase{"Spread", {-3, 1, 7}, 1},
                                           RangeCase{"Constant", {5, 5, 5}, 3},
                                           RangeCase{"ConstantZero", {0, 0}, 3},
                                           RangeCase{"RoundingNoise", {1, 1 + 2.2e-16, 1}, 2},
                                           RangeCase{"LargestOfBothSigns", {-1e300, 1e300}, 4},
                                           RangeCase{"StemsAwayFromZero", {10, 11, 12}, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// An absent list and an empty one are different cases with different texts, hence the optional.
struct EmptyCase {
  const char *name;
  std::optional<std::vector<Value>> values; // nothing: no list sent
  std::vector<std::string> said;
};

class EmptyPanel : public FigureOfABox, public ::testing::WithParamInterface<EmptyCase> {};

// A panel with nothing to draw says so in its middle, with no value axis to
// label; its range stays sane for the frame.
TEST_P(EmptyPanel, SaysItIsEmptyAndWhy) {
  if (GetParam().values) {
    send_all(*GetParam().values);
  }
  const Panel shown = panel(4);
  EXPECT_TRUE(shown.curves.empty());
  EXPECT_EQ(shown.empty, GetParam().said);
  EXPECT_LT(shown.y_range.low, shown.y_range.high);
}

// An outlet that has sent nothing, a list without elements and a list whose values are all left
// out each give their own reason below the same first line.
INSTANTIATE_TEST_SUITE_P(
    Lists, EmptyPanel,
    ::testing::Values(
        EmptyCase{"NoListSent", std::nullopt, {"empty panel", "no list sent"}},
        EmptyCase{"EmptyList", std::vector<Value>{}, {"empty panel", "empty list"}},
        EmptyCase{"NothingDrawable", numbers({nan, inf}), {"empty panel", "nothing to draw"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FigureOfABox, APanelWithACurveIsNotEmpty) {
  send_all(numbers({1, 2}));
  EXPECT_TRUE(panel(4).empty.empty());
  EXPECT_EQ(figure().title, std::vector<std::string>{"box f (sorvane): buttertest_double"});
}

TEST_F(FigureOfABox, TheTitleOfABoxWithoutListsSaysSo) {
  EXPECT_EQ(figure().title, std::vector<std::string>{"box f (sorvane): no list sent"});
}

TEST_F(FigureOfABox, TitleNamesTheNewestMessageAndOlderListsSayTheirs) {
  send_all(numbers({1, 2}), "dictionary notch", 28);
  box.outlets[2].connected = false;
  send(0, numbers({1, 2}), "dictionary lowpass", 33);
  const Figure shown = figure();
  EXPECT_EQ(shown.title, std::vector<std::string>{"box f (sorvane): dictionary lowpass"});
  EXPECT_TRUE(shown.panels[0].notes.empty());
  EXPECT_EQ(shown.panels[1].notes, std::vector<std::string>{"from line 28: dictionary notch"});
  EXPECT_EQ(shown.panels[2].notes,
            (std::vector<std::string>{"outlet 2 not connected", "from line 28: dictionary notch"}));
}

TEST_F(FigureOfABox, OnlyABoxWithSixOutletsHasAFigure) {
  EXPECT_TRUE(has_figure(box));
  box.outlets.resize(2);
  EXPECT_FALSE(has_figure(box));
}

// Frames are fractions of the page with y upwards. They are the six lists' panels, the pole-zero
// panel and its zoomed view; each pair is compared once.
TEST(PanelFrames, EightFramesInsideThePageWithoutOverlap) {
  for (size_t i = 0; i <= zoom_frame; ++i) {
    const PanelFrame a = panel_frame(i);
    EXPECT_GT(a.left, 0);
    EXPECT_LT(a.right, 1);
    EXPECT_GT(a.bottom, 0);
    EXPECT_LT(a.top, 1);
    EXPECT_LT(a.left, a.right);
    EXPECT_LT(a.bottom, a.top);
    for (size_t j = 0; j < i; ++j) {
      const PanelFrame b = panel_frame(j);
      // Strict comparisons, so frames that only touch fail too.
      const bool apart =
          a.right < b.left || b.right < a.left || a.top < b.bottom || b.top < a.bottom;
      EXPECT_TRUE(apart) << "panels " << j << " and " << i;
    }
  }
  // Left to right, then top to bottom.
  EXPECT_LT(panel_frame(0).left, panel_frame(1).left);
  EXPECT_GT(panel_frame(0).bottom, panel_frame(2).top);
  EXPECT_GT(panel_frame(2).bottom, panel_frame(4).top);
  // The pole-zero panel is square on the page, right of the lists, and the
  // legend lies below it.
  const PanelFrame pole_zero = panel_frame(pole_zero_frame);
  // Widths and heights are fractions of different page sides, so they are scaled by the page's
  // size before they are compared.
  EXPECT_NEAR((pole_zero.right - pole_zero.left) * figure_width,
              (pole_zero.top - pole_zero.bottom) * figure_height, 1e-9);
  EXPECT_GT(pole_zero.left, panel_frame(1).right);
  EXPECT_LT(legend_frame().top, pole_zero.bottom);
  EXPECT_GT(legend_frame().bottom, 0);
  // The zoomed view is as large, below it; then the legend.
  const PanelFrame zoom = panel_frame(zoom_frame);
  EXPECT_DOUBLE_EQ(zoom.right - zoom.left, pole_zero.right - pole_zero.left);
  EXPECT_DOUBLE_EQ(zoom.top - zoom.bottom, pole_zero.top - pole_zero.bottom);
  EXPECT_LT(zoom.top, pole_zero.bottom);
  // With true, the legend's frame is the one for a figure that has a zoomed view, which takes the
  // place right below the pole-zero panel.
  EXPECT_LT(legend_frame(true).top, zoom.bottom);
  EXPECT_GT(legend_frame(true).bottom, 0);
}

struct ZoomCase {
  const char *name;
  const char *message;
  std::optional<std::complex<double>> near; // no zoomed view when empty
  const char *title;
  std::vector<DictionaryEntry> dictionary = {}; // the one the message names
};

class PoleZeroZoom : public FigureOfABox, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(PoleZeroZoom, ZoomsInWhenEveryRootCrowdsOnePointOfTheCircle) {
  const ZoomCase &c = GetParam();
  send_all(numbers({1, 2}), c.message);
  if (!c.dictionary.empty()) {
    for (OutletRecord &outlet : box.outlets) {
      // Every outlet answered the same message, so every list gets the same entries. When the case
      // has no dictionary the pointer stays null.
      outlet.sent->dictionary = std::make_shared<const DictionaryEntries>(c.dictionary);
    }
  }
  const PoleZeroPanel shown = figure().pole_zero;
  ASSERT_EQ(shown.sets.size(), 1u);
  ASSERT_EQ(shown.zoom.has_value(), c.near.has_value());
  if (!c.near) {
    return;
  }
  EXPECT_NEAR(std::abs(shown.zoom->near - *c.near), 0, 1e-12);
  EXPECT_EQ(shown.zoom->title, c.title);
  // Square, and every root inside it.
  EXPECT_DOUBLE_EQ(shown.zoom->x.high - shown.zoom->x.low, shown.zoom->y.high - shown.zoom->y.low);
  // The unit circle is 2 across, so a width under 0.5 shows that the view really magnifies.
  EXPECT_LT(shown.zoom->x.high - shown.zoom->x.low, 0.5);
  for (const auto *marks : {&shown.sets[0].zeroes, &shown.sets[0].poles}) {
    for (const RootMark &mark : *marks) {
      EXPECT_GT(mark.value.real(), shown.zoom->x.low);
      EXPECT_LT(mark.value.real(), shown.zoom->x.high);
      EXPECT_GT(mark.value.imag(), shown.zoom->y.low);
      EXPECT_LT(mark.value.imag(), shown.zoom->y.high);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, PoleZeroZoom,
                         ::testing::Values(
                             // A 48 kHz peaking EQ at 1 kHz: roots up to 0.15 from z = 1.
                             ZoomCase{
                                 "PeakingEq",
                                 "list 1.043953086990335 -1.8953207239365961 0.8677222847598566 "
                                 "-1.8953207239365961 0.9116753717501915",
                                 std::complex<double>(1, 0), "zoomed in near z = 1"},
                             // A highpass's roots crowd z = -1.
                             ZoomCase{"NearMinusOne", "list 1 1.9 0.9025 1.8 0.81",
                                      std::complex<double>(-1, 0), "zoomed in near z = -1"},
                             // A zero and a pole, not a conjugate pair, near (1 + j) / sqrt(2).
                             ZoomCase{"OffTheAxis",
                                      "dictionary zpk",
                                      std::complex<double>(1, 1) / std::sqrt(2.0),
                                      "zoomed in near z = 0.707 + 0.707j",
                                      {{"schema", {std::string("draskel")}, false},
                                       {"gain", {1.0}, false},
                                       {"zeroes", {0.72, 0.68}, true},
                                       {"poles", {0.68, 0.72}, true}}},
                             // Roots spread over the circle, or far from it.
                             ZoomCase{"Spread", "list 0.2 0.4 0.2 -0.5 0.3", std::nullopt, ""},
                             ZoomCase{"AtTheOrigin", "list 1 0 0 0 0", std::nullopt, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// The magnitudes are ratios, as in a sent list; the range and the expected pieces are in dB.
struct DecibelCase {
  const char *name;
  std::vector<double> magnitudes;
  double range;
  std::vector<std::vector<double>> pieces; // y of each piece, crossings at the floor included
  const char *note;                        // "" for none
};

class DecibelRange : public FigureOfABox, public ::testing::WithParamInterface<DecibelCase> {};

// The magnitude shows the range below its highest point; points below are
// cut away and counted, and the curve runs to the floor where it crosses it.
TEST_P(DecibelRange, ShowsTheTopAndCountsThePointsBelow) {
  const DecibelCase &c = GetParam();
  send_all(numbers(c.magnitudes));
  PlotOptions options;
  options.decibel_range = c.range;
  const Panel shown = panel(0, options);
  std::vector<std::vector<double>> ys;
  for (const CurvePiece &piece : pieces(shown)) {
    ys.emplace_back();
    for (double y : piece.y) {
      // Decibels and interpolated crossings carry rounding errors, so they are rounded to 1e-9 dB
      // before the exact comparison of whole vectors.
      ys.back().push_back(std::round(y * 1e9) / 1e9);
    }
  }
  EXPECT_EQ(ys, c.pieces);
  const std::vector<std::string> notes =
      std::string(c.note).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note};
  EXPECT_EQ(shown.notes, notes);
  for (const CurvePiece &piece : pieces(shown)) {
    for (double y : piece.y) {
      // The floor itself is drawn, so the axis must start below it.
      EXPECT_GT(y, shown.y_range.low);
    }
  }
}

// In Notch both sides are cut where they meet the floor, which splits the curve. In FromTheTop
// 100, 1 and 1e-4 are 40, 0 and -80 dB, the floor is 40 - 100 = -60, and the last segment ends
// there. In StopbandToTheEnd the points at -180, -240 and -260 dB are all counted, but the curve
// leaves the range once and does not return, so it stays one piece.
INSTANTIATE_TEST_SUITE_P(
    Lists, DecibelRange,
    ::testing::Values(
        // 1, 1e-10 (-200 dB), 1: the notch's point goes, its sides end at -150.
        DecibelCase{"Notch", {1, 1e-10, 1}, 150, {{0, -150}, {-150, 0}}, "1 point below -150 dB"},
        DecibelCase{"WithinTheRange", {1, 1e-5, 1}, 150, {{0, -100, 0}}, ""},
        DecibelCase{
            "ASmallerRange", {1, 1e-5, 1}, 60, {{0, -60}, {-60, 0}}, "1 point below -60 dB"},
        // The range hangs from the highest point, not from 0 dB.
        DecibelCase{"FromTheTop", {100, 1, 1e-4}, 100, {{40, 0, -60}}, "1 point below -60 dB"},
        DecibelCase{"StopbandToTheEnd",
                    {1, 1e-9, 1e-12, 1e-13},
                    150,
                    {{0, -150}},
                    "3 points below -150 dB"}),
    [](const auto &info) { return std::string(info.param.name); });

// The same list as in Notch: 1e-10 is just a small ratio here, so it neither breaks the curve nor
// is cut away.
TEST_F(FigureOfABox, TheLinearMagnitudeHasNoDecibelFloor) {
  send_all(numbers({1, 1e-10, 1}));
  EXPECT_EQ(pieces(panel(0, with_linear_magnitude())).size(), 1u);
}

struct StyleCase {
  size_t samples;
  CurveStyle style;
};

class TimeResponseStyle : public FigureOfABox, public ::testing::WithParamInterface<StyleCase> {};

// A growing response never settles: all its samples are drawn.
TEST_P(TimeResponseStyle, StemsWhileTheyStayReadableLinesBeyond) {
  // Values 1, 2, 3 and so on. A decaying list could have its end omitted as settled, which would
  // change the number of samples that decides the style.
  std::vector<double> growing(GetParam().samples);
  std::iota(growing.begin(), growing.end(), 1.0);
  send_all(numbers(growing));
  for (size_t index : {4, 5}) {
    const Panel shown = panel(index);
    ASSERT_EQ(shown.curves.size(), 1u);
    EXPECT_EQ(shown.curves[0].style, GetParam().style);
  }
  // Frequency panels are lines at any length.
  EXPECT_EQ(panel(1).curves.at(0).style, CurveStyle::line);
}

// The limit is tested on both sides: most_stems samples are still stems, one more makes a line. A
// single sample must work as well.
INSTANTIATE_TEST_SUITE_P(Lengths, TimeResponseStyle,
                         ::testing::Values(StyleCase{1, CurveStyle::stems},
                                           StyleCase{most_stems, CurveStyle::stems},
                                           StyleCase{most_stems + 1, CurveStyle::line},
                                           StyleCase{512, CurveStyle::line}));

// first and last are what the curve holds, axis_last is what the axis must reach; they differ when
// the range asked for goes past the list.
struct WindowCase {
  const char *name;
  std::optional<PlotOptions::SampleRange> time_range;
  double first; // the samples drawn
  double last;
  double axis_last; // the last sample of the axis
  const char *note; // in both time panels, or none
};

class SampleWindow : public FigureOfABox, public ::testing::WithParamInterface<WindowCase> {};

// 0.9^n settles within 1e-4 of its peak after n = 88.
TEST_P(SampleWindow, TimePanelsDrawTheSamplesWhereTheResponseLives) {
  const WindowCase &c = GetParam();
  // 0.9^87 is about 1.05e-4 and 0.9^88 about 9.4e-5, so 88 is the first sample under 1e-4 of the
  // peak and the last one drawn.
  std::vector<double> decaying(512);
  for (size_t n = 0; n < decaying.size(); ++n) {
    decaying[n] = std::pow(0.9, static_cast<double>(n));
  }
  send_all(numbers(decaying));
  PlotOptions options;
  options.time_range = c.time_range;
  const Figure shown = figure(options);
  for (size_t index : {4, 5}) {
    const Panel &time = shown.panels[index];
    const std::vector<CurvePiece> drawn = pieces(time);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x.front(), c.first);
    EXPECT_EQ(drawn[0].x.back(), c.last);
    EXPECT_LT(time.x_range.low, c.first);
    EXPECT_GT(time.x_range.high, c.axis_last);
    // The axis may pass its last sample by less than a tenth of the span plus one sample: for 0 to
    // 88 it must end before 88 + 8.8 + 1 = 97.8.
    EXPECT_LT(time.x_range.high, c.axis_last + 0.1 * (c.axis_last - c.first) + 1);
    // A long note wraps to the panel's width, so its lines are joined again before the comparison.
    std::string notes;
    for (const std::string &line : time.notes) {
      notes += (notes.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(notes, c.note != nullptr ? c.note : "");
  }
  // The frequency panels keep every point.
  EXPECT_EQ(pieces(shown.panels[1]).at(0).x.size(), 512u);
}

// The notes count what is left of 512 samples: 0 to 88 draws 89 and omits 423, 10 to 20 draws 11
// and omits 501, and 500 to 600 finds only the 12 samples up to 511 and omits 500. Only the
// automatic range calls the omitted ones settled.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SampleWindow,
    ::testing::Values(WindowCase{"Settled", std::nullopt, 0, 88, 88, "423 settled samples omitted"},
                      WindowCase{"Given", PlotOptions::SampleRange{10, 20}, 10, 20, 20,
                                 "501 samples omitted"},
                      // The axis runs as far as asked, the list ends before.
                      WindowCase{"GivenBeyondTheList", PlotOptions::SampleRange{500, 600}, 500, 511,
                                 600, "500 samples omitted"},
                      WindowCase{"Whole", PlotOptions::SampleRange{0, 511}, 0, 511, 511, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// The range is in the units of the axis as drawn: log10 of the frequency for a log axis, Hz when a
// sample rate is set.
struct FrequencyWindowCase {
  const char *name;
  PlotOptions options;
  AxisRange range; // the frequency panels' x range
  size_t points;
};

class FrequencyWindow : public FigureOfABox,
                        public ::testing::WithParamInterface<FrequencyWindowCase> {};

TEST_P(FrequencyWindow, FrequencyPanelsDrawTheRange) {
  const FrequencyWindowCase &c = GetParam();
  // A constant above 0 has a finite value in dB too, so in all four panels only the frequency
  // range decides which points are drawn.
  send_all(numbers(std::vector<double>(512, 0.5)));
  const Figure shown = figure(c.options);
  for (size_t index = 0; index < 4; ++index) {
    const Panel &panel = shown.panels[index];
    EXPECT_DOUBLE_EQ(panel.x_range.low, c.range.low);
    EXPECT_DOUBLE_EQ(panel.x_range.high, c.range.high);
    const std::vector<CurvePiece> drawn = pieces(panel);
    if (c.points == 0) {
      EXPECT_TRUE(drawn.empty());
      EXPECT_FALSE(panel.empty.empty());
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x.size(), c.points);
    EXPECT_GE(drawn[0].x.front(), c.range.low);
    EXPECT_LE(drawn[0].x.back(), c.range.high);
    EXPECT_FALSE(panel.x_ticks.empty());
  }
}

// The range is given in cycles per sample, or in Hz with a sample rate, and not as a logarithm
// even when log is set.
PlotOptions frequency_range(AxisRange range, bool log, double sample_rate = 0) {
  PlotOptions options;
  options.frequency_range = range;
  options.log_frequency = log;
  options.sample_rate = sample_rate;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, FrequencyWindow,
    ::testing::Values(
        // f_i = i / 1024: 0.1 to 0.2 holds i = 103 to 204.
        FrequencyWindowCase{"Normalised", frequency_range({0.1, 0.2}, false), {0.1, 0.2}, 102},
        FrequencyWindowCase{
            "Log", frequency_range({0.1, 0.2}, true), {std::log10(0.1), std::log10(0.2)}, 102},
        // From 0 on a log axis: from f_1.
        FrequencyWindowCase{"LogFromZero",
                            frequency_range({0, 0.5}, true),
                            {std::log10(1.0 / 1024), std::log10(0.5)},
                            511},
        FrequencyWindowCase{
            "Hertz", frequency_range({4800, 9600}, false, 48000), {4800, 9600}, 102}),
    [](const auto &info) { return std::string(info.param.name); });

// Phase delay is a time in samples and not an angle, so panel 2 must keep -pi as it was sent,
// while panel 1 turns the same value into -180.
TEST_F(FigureOfABox, DegreesScaleThePhaseAlone) {
  send_all(numbers({-std::numbers::pi, 0, std::numbers::pi / 2}));
  PlotOptions options;
  options.degrees = true;
  const Figure shown = figure(options);
  EXPECT_EQ(shown.panels[1].y_label, "phase (degrees)");
  const std::vector<double> phase = pieces(shown.panels[1]).at(0).y;
  ASSERT_EQ(phase.size(), 3u);
  EXPECT_DOUBLE_EQ(phase[0], -180);
  EXPECT_DOUBLE_EQ(phase[2], 90);
  EXPECT_DOUBLE_EQ(pieces(shown.panels[2]).at(0).y[0], -std::numbers::pi);
  EXPECT_EQ(panel(1).y_label, "phase (rad)");
}

// With N = 4 the points are 48000 / 8 = 6000 Hz apart, and the axis ends at half the rate, 24000
// Hz.
TEST_F(FigureOfABox, ASampleRateGivesFrequenciesInHertz) {
  send_all(numbers({1, 2, 3, 4}));
  PlotOptions options;
  options.sample_rate = 48000;
  const Figure shown = figure(options);
  EXPECT_EQ(shown.title,
            std::vector<std::string>{"box f (sorvane) at 48000 Hz: buttertest_double"});
  EXPECT_EQ(shown.x_label_frequency, "frequency (Hz)");
  const Panel &phase = shown.panels[1];
  EXPECT_EQ(pieces(phase).at(0).x, (std::vector<double>{0, 6000, 12000, 18000}));
  EXPECT_EQ(phase.x_range.high, 24000);
  std::vector<std::string> labels;
  for (const AxisTick &tick : phase.x_ticks) {
    if (!tick.label.empty()) {
      labels.push_back(tick.label);
    }
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "5k", "10k", "15k", "20k"}));
  // The sample axis keeps its samples.
  EXPECT_EQ(pieces(shown.panels[4]).at(0).x, (std::vector<double>{0, 1, 2, 3}));
  // The delays get a second axis in ms, and say so; the others none.
  for (size_t index = 0; index < 6; ++index) {
    // One sample lasts 1000 / 48000 ms, about 0.0208, and that factor turns the left axis into the
    // right one. 0 stands for no second axis, as in every panel when no rate is given.
    const bool delay = index == 2 || index == 3;
    EXPECT_EQ(shown.panels[index].right_scale, delay ? 1000.0 / 48000 : 0) << index;
    EXPECT_EQ(shown.panels[index].title.ends_with(", in ms on the right"), delay) << index;
    EXPECT_EQ(panel(index).right_scale, 0) << index;
  }
}

// The 2048 points make the axis span more than three decades. The labels follow 1, 2, 5 in each;
// 20k is the last because 50k lies past the end at 24000 Hz.
TEST_F(FigureOfABox, ALogAxisInHertzLabelsEveryDecade) {
  send_all(numbers(std::vector<double>(2048, 1)));
  PlotOptions options = with_log_frequency();
  options.sample_rate = 48000;
  const Figure shown = figure(options);
  EXPECT_EQ(shown.x_label_frequency, "frequency (Hz, log)");
  const Panel &magnitude = shown.panels[0];
  // The lowest point is 48000 / 4096, about 11.7 Hz: the axis starts at 10.
  EXPECT_DOUBLE_EQ(magnitude.x_range.low, 1);
  EXPECT_DOUBLE_EQ(magnitude.x_range.high, std::log10(24000));
  EXPECT_DOUBLE_EQ(pieces(magnitude).at(0).x.front(), std::log10(48000.0 / 4096));
  std::vector<std::string> labels;
  for (const AxisTick &tick : magnitude.x_ticks) {
    if (!tick.label.empty()) {
      labels.push_back(tick.label);
    }
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"10", "20", "50", "100", "200", "500", "1k", "2k",
                                              "5k", "10k", "20k"}));
}

// The message has 4 + 60 * 20 = 1204 characters, more than the title holds, so the title keeps the
// start and ends its second line with the number of words dropped.
TEST_F(FigureOfABox, ALongMessageFitsTheTitle) {
  std::string message = "list";
  for (int i = 0; i < 60; ++i) {
    message += " 0.12345678901234567";
  }
  send_all(numbers({1, 2}), message);
  const std::vector<std::string> title = figure().title;
  ASSERT_EQ(title.size(), 2u);
  // A title line may take 0.94 of the page's width; dividing by the width of one character gives
  // the longest line allowed, rounded down.
  const auto width = static_cast<size_t>(0.94 / title_character_width);
  for (const std::string &line : title) {
    EXPECT_LE(line.size(), width) << line;
  }
  EXPECT_EQ(title[0].rfind("box f (sorvane): list 0.12345678901234567", 0), 0u);
  EXPECT_NE(title[1].find(" more words)"), std::string::npos) << title[1];
}

struct NoteCase {
  const char *name;
  std::vector<double> values; // the phase panel's list
  // The first corner that no curve crosses; none when every one is.
  std::optional<NoteCorner> corner;
};

class NotePlacement : public FigureOfABox, public ::testing::WithParamInterface<NoteCase> {};

// An unconnected outlet's note goes where no curve is, or else where the
// fewest lines are, over a background; the range is never raised for it.
TEST_P(NotePlacement, NotesGoWhereNoCurveIs) {
  const NoteCase &c = GetParam();
  send_all(numbers(c.values));
  box.outlets[1].connected = false;
  // The list's number drops below the 1 of the other outlets, so it counts as older and the panel
  // names its source besides saying that the outlet is not connected. More lines make the box
  // larger and harder to place.
  box.outlets[1].sent->sequence = 0;
  const Panel shown = panel(1);
  ASSERT_FALSE(shown.notes.empty());
  EXPECT_EQ(shown.note_box.backed, !c.corner);
  if (c.corner) {
    EXPECT_EQ(shown.note_box.corner, *c.corner);
    EXPECT_FALSE(crosses_curves(shown, shown.note_box));
  } else {
    // With no corner expected to be free, each one must really be crossed, and the chosen place
    // must cross no more lines than any of them.
    for (const NoteCorner corner : {NoteCorner::top_right, NoteCorner::top_left,
                                    NoteCorner::bottom_right, NoteCorner::bottom_left}) {
      const NoteBox other = note_box(corner, shown.notes, panel_frame(1));
      EXPECT_GT(crossings(shown, other), 0u);
      EXPECT_LE(crossings(shown, shown.note_box), crossings(shown, other));
    }
  }
  double highest = -inf;
  for (const CurvePiece &piece : pieces(shown)) {
    highest = std::max(highest, *std::max_element(piece.y.begin(), piece.y.end()));
  }
  // The space above the highest point must stay under a twentieth of the range, which shows that
  // the axis was not stretched to make room for the note.
  const double room = (shown.y_range.high - highest) / (shown.y_range.high - shown.y_range.low);
  EXPECT_LT(room, 0.05);
}

// Falling leaves the top right empty, Rising the bottom right. HighThenDrop fills the top and
// comes down on the right, so only the bottom left remains. Peak is low at both sides and high in
// the middle, and Zigzag swings through the full range, so each of their corners is crossed.
INSTANTIATE_TEST_SUITE_P(
    Curves, NotePlacement,
    ::testing::Values(
        NoteCase{"Falling", {10, 8, 6, 4, 2, 0, -2, -4}, NoteCorner::top_right},
        NoteCase{"Rising", {-4, -2, 0, 2, 4, 6, 8, 10}, NoteCorner::bottom_right},
        NoteCase{"RisingEarly", {-4, 10, 10, 10, 10, 10, 10, 10}, NoteCorner::bottom_right},
        NoteCase{"HighThenDrop", {10, 10, 10, 10, 10, 10, 6, -4}, NoteCorner::bottom_left},
        NoteCase{"Peak", {0, 2, 6, 10, 10, 6, 2, 0}, std::nullopt},
        NoteCase{"Zigzag", {10, -4, 10, -4, 10, -4, 10, -4}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Stems through every corner: the note goes above the frame, right of the
// title, when it fits there; the range stays as it is.
TEST_F(FigureOfABox, NotesGoAboveTheFrameWhenEveryCornerIsCrossed) {
  std::vector<double> alternating(16);
  for (size_t n = 0; n < alternating.size(); ++n) {
    alternating[n] = n % 2 == 0 ? 1 : -1;
  }
  send_all(numbers(alternating));
  box.outlets[5].connected = false;
  const Panel step = panel(5);
  ASSERT_EQ(step.notes, std::vector<std::string>{"outlet 5 not connected"});
  EXPECT_EQ(step.note_box.corner, NoteCorner::above);
  EXPECT_FALSE(step.note_box.backed);
  // The box is measured in fractions of the frame: 1 is its upper edge, so the note starts there.
  // The title's width is in fractions of the page and is divided by the frame's width to compare
  // the two.
  EXPECT_EQ(step.note_box.bottom, 1);
  EXPECT_GT(step.note_box.left, static_cast<double>(step.title.size()) * note_character_width /
                                    (panel_frame(5).right - panel_frame(5).left));
  // The margin and the markers' room only.
  EXPECT_LT(step.y_range.high, 1.3);
  EXPECT_EQ(lines_above(5, 1), 2u);
  EXPECT_EQ(lines_above(0, 1), 2u);
  EXPECT_EQ(lines_above(0, 2), 1u);
}

// Two boxes of one class whose lists differ in length, 3 points for f and 4 for g, and in their
// messages, so that a mix-up of the two shows.
class Overlay : public FigureOfABox {
protected:
  Overlay() {
    other = box;
    other.name = "g";
    send_all(numbers({1, 0.5, 0.25}), "dictionary lowpass", 3);
    // f's lists have sequence 1 and g's 2. In an overlay that does not make f's lists old: the
    // notes expected for panel 2 speak of g's outlet alone.
    ++sequence;
    for (OutletRecord &outlet : other.outlets) {
      outlet.sent = SentList{numbers({2, 1, 0.5, 0.25}), "list 1 0 0 0 0", 4, sequence, nullptr};
    }
    other.outlets[2].connected = false;
  }

  // The order of the pointers sets the series numbers: 0 for f, 1 for g.
  Figure overlay() const {
    const BoxRecord *boxes[] = {&box, &other};
    return make_figure(boxes, {});
  }

  BoxRecord other;
};

TEST_F(Overlay, EveryPanelHasOneCurveABoxAndTheLegendTheirMessages) {
  const Figure shown = overlay();
  EXPECT_TRUE(shown.overlay);
  EXPECT_EQ(shown.title, std::vector<std::string>{"boxes f, g (sorvane)"});
  ASSERT_EQ(shown.series.size(), 2u);
  EXPECT_EQ(shown.series[0].legend, std::vector<std::string>{"f: dictionary lowpass"});
  EXPECT_EQ(shown.series[1].legend, std::vector<std::string>{"g: list 1 0 0 0 0"});
  for (const Panel &panel : shown.panels) {
    ASSERT_EQ(panel.curves.size(), 2u) << panel.title;
    EXPECT_EQ(panel.curves[0].series, 0u);
    EXPECT_EQ(panel.curves[1].series, 1u);
    EXPECT_EQ(panel.curves[1].pieces.at(0).x.size(), 4u);
  }
  // The time axis holds the longer list; notes name their box.
  EXPECT_GT(shown.panels[4].x_range.high, 3);
  EXPECT_EQ(shown.panels[2].notes, std::vector<std::string>{"g: outlet 2 not connected"});
}

// f's filter is unknown and its impulse response too short to tell; g's
// list has its poles at 0.
TEST_F(Overlay, StabilityIsSaidForEachBoxThatShowsIt) {
  const Figure shown = overlay();
  ASSERT_EQ(shown.stability.size(), 2u);
  EXPECT_FALSE(shown.stability[0]);
  EXPECT_EQ(shown.stability[1], "largest pole radius 0: stable");
  // Joined because a note may be wrapped in the middle of the phrase searched for.
  std::string notes;
  for (const std::string &line : shown.pole_zero.notes) {
    notes += (notes.empty() ? "" : " ") + line;
  }
  EXPECT_NE(notes.find("g: pole radius 0: stable"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("f: pole"), std::string::npos) << notes;
}

// g stays in the figure without a curve: the panel's note and the legend say that it sent nothing,
// and f is drawn as usual.
TEST_F(Overlay, ABoxWithoutListsIsSaidWhereTheOtherDraws) {
  for (OutletRecord &outlet : other.outlets) {
    outlet.sent.reset();
  }
  const Figure shown = overlay();
  EXPECT_EQ(shown.panels[0].curves.size(), 1u);
  EXPECT_EQ(shown.panels[0].notes, std::vector<std::string>{"g: no list sent"});
  EXPECT_EQ(shown.series[1].legend, std::vector<std::string>{"g: no list sent"});
}

TEST_F(Overlay, ThePoleZeroPanelShowsTheKnownFiltersAndSaysTheRest) {
  const Figure shown = overlay();
  // g's list 1 0 0 0 0 is (1 0 0) over (1 0 0): two zeroes and two poles at
  // the origin; f's dictionary is not one the script registered.
  ASSERT_EQ(shown.pole_zero.sets.size(), 1u);
  // sets holds only the boxes whose filter is known, so the set at index 0 belongs to series 1.
  EXPECT_EQ(shown.pole_zero.sets[0].series, 1u);
  ASSERT_EQ(shown.pole_zero.sets[0].zeroes.size(), 1u);
  EXPECT_EQ(shown.pole_zero.sets[0].zeroes[0].count, 2);
  ASSERT_EQ(shown.pole_zero.sets[0].poles.size(), 1u);
  EXPECT_EQ(shown.pole_zero.sets[0].poles[0].count, 2);
  ASSERT_FALSE(shown.pole_zero.notes.empty());
  EXPECT_EQ(shown.pole_zero.notes[0].rfind("f: no dictionary \"lowpass\"", 0), 0u);
  // The text for an empty panel is left out as soon as one filter can be drawn.
  EXPECT_TRUE(shown.pole_zero.empty.empty());
}

struct PoleZeroCase {
  const char *name;
  const char *message;
  std::vector<DictionaryEntry> dictionary;
  std::vector<std::complex<double>> zeroes; // one per mark
  std::vector<int64_t> zero_counts;
  std::vector<std::complex<double>> poles;
  std::vector<int64_t> pole_counts;
  const char *unknown; // part of the empty panel's text, "" when known
};

class PoleZeroOfABox : public FigureOfABox, public ::testing::WithParamInterface<PoleZeroCase> {};

TEST_P(PoleZeroOfABox, ShowsTheRootsWithTheirCountsOrSaysWhy) {
  const PoleZeroCase &c = GetParam();
  send_all(numbers({1, 2}), c.message);
  if (!c.dictionary.empty()) {
    for (OutletRecord &outlet : box.outlets) {
      outlet.sent->dictionary = std::make_shared<const DictionaryEntries>(c.dictionary);
    }
  }
  const PoleZeroPanel shown = figure().pole_zero;
  if (std::string(c.unknown).empty()) {
    ASSERT_EQ(shown.sets.size(), 1u);
    // The marks in order of their real, then imaginary parts.
    const auto check = [](std::vector<RootMark> marks,
                          const std::vector<std::complex<double>> &roots,
                          const std::vector<int64_t> &counts) {
      std::sort(marks.begin(), marks.end(), [](const RootMark &a, const RootMark &b) {
        return std::pair(a.value.real(), a.value.imag()) <
               std::pair(b.value.real(), b.value.imag());
      });
      // A failed ASSERT leaves only the lambda, which keeps the loop from reading past the shorter
      // list; the test itself goes on to the poles.
      ASSERT_EQ(marks.size(), roots.size());
      for (size_t i = 0; i < marks.size(); ++i) {
        // Found from its coefficients, a fourfold root usually scatters by about the fourth root
        // of the rounding error, near 1e-4, so 1e-6 demands more than picking one of the scattered
        // values.
        EXPECT_NEAR(std::abs(marks[i].value - roots[i]), 0, 1e-6) << i;
        EXPECT_EQ(marks[i].count, counts[i]) << i;
      }
    };
    check(shown.sets[0].zeroes, c.zeroes, c.zero_counts);
    check(shown.sets[0].poles, c.poles, c.pole_counts);
    for (const auto *marks : {&shown.sets[0].zeroes, &shown.sets[0].poles}) {
      for (const RootMark &mark : *marks) {
        // One range serves both axes, so it must hold the real and the imaginary parts alike.
        EXPECT_LT(shown.range.low, std::min(mark.value.real(), mark.value.imag()));
        EXPECT_GT(shown.range.high, std::max(mark.value.real(), mark.value.imag()));
      }
    }
    EXPECT_TRUE(shown.empty.empty());
    return;
  }
  EXPECT_TRUE(shown.sets.empty());
  std::string said;
  for (const std::string &line : shown.empty) {
    said += line + " ";
  }
  EXPECT_NE(said.find(c.unknown), std::string::npos) << said;
  // Even without roots the range must hold the whole unit circle.
  EXPECT_LT(shown.range.low, -1);
  EXPECT_GT(shown.range.high, 1);
}

// The flag is true for an entry written as a list, even one of a single number, and false for a
// single value such as the gain.
const std::vector<DictionaryEntry> draskel{{"schema", {std::string("draskel")}, false}};

std::vector<DictionaryEntry> draskel_with(std::vector<DictionaryEntry> entries) {
  entries.insert(entries.begin(), draskel.begin(), draskel.end());
  return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, PoleZeroOfABox,
    ::testing::Values(
        PoleZeroCase{
            "BiquadList", "list 0.25 0.5 0.25 0 -0.25", {}, {-1}, {2}, {-0.5, 0.5}, {1, 1}, ""},
        // 0 1 0 0 0 is z^-1 = z / z^2: a zero and two poles at the origin.
        PoleZeroCase{"Delay", "list 0 1 0 0 0", {}, {0}, {1}, {0}, {2}, ""},
        PoleZeroCase{"ZeroPoleDictionary",
                     "dictionary zp",
                     draskel_with({{"gain", {0.5}, false},
                                   {"zeroes", numbers({0, 1, 0, -1}), true},
                                   {"poles", numbers({0.5, 0.5, 0.5, -0.5}), true}}),
                     {{0, -1}, {0, 1}},
                     {1, 1},
                     {{0.5, -0.5}, {0.5, 0.5}},
                     {1, 1},
                     ""},
        PoleZeroCase{"RepeatedRootsFromCoefficients",
                     "dictionary c",
                     draskel_with({{"numerator", numbers({1, 4, 6, 4, 1}), true},
                                   {"denominator", numbers({1, -1.5, 0.5625}), true}}),
                     {-1},
                     {4},
                     {0, 0.75},
                     {2, 2},
                     ""},
        PoleZeroCase{"TestFilter", "buttertest_double", {}, {}, {}, {}, {}, "built into the box"},
        PoleZeroCase{"UnregisteredDictionary",
                     "dictionary nosuch",
                     {},
                     {},
                     {},
                     {},
                     {},
                     "no dictionary \"nosuch\""},
        PoleZeroCase{"ZeroNumerator", "list 0 0 0 0.5 0", {}, {}, {}, {}, {}, "numerator is zero"},
        PoleZeroCase{
            "ConstantGain",
            "dictionary one",
            draskel_with({{"numerator", numbers({2}), true}, {"denominator", numbers({1}), true}}),
            {},
            {},
            {},
            {},
            "no zeroes or poles"}),
    [](const auto &info) { return std::string(info.param.name); });

struct FormatCase {
  const char *path;
  std::optional<PlotFormat> format;
};

class PlotFormatOf : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PlotFormatOf, FollowsTheExtensionInAnyCase) {
  EXPECT_EQ(plot_format(GetParam().path), GetParam().format);
}

// Only the last extension counts, so a.svg.txt has no format, and the bare name svg has no
// extension at all.
INSTANTIATE_TEST_SUITE_P(Paths, PlotFormatOf,
                         ::testing::Values(FormatCase{"a.svg", PlotFormat::svg},
                                           FormatCase{"dir/a.PNG", PlotFormat::png},
                                           FormatCase{"a.Svg", PlotFormat::svg},
                                           FormatCase{"a.pdf", std::nullopt},
                                           FormatCase{"svg", std::nullopt},
                                           FormatCase{"a.svg.txt", std::nullopt}));

struct PathsCase {
  const char *name;
  std::vector<std::string> boxes;
  std::vector<std::string> files;
};

class FigurePaths : public ::testing::TestWithParam<PathsCase> {};

TEST_P(FigurePaths, OneFilePerBoxAndNoneTwice) {
  std::vector<std::string> files;
  for (const std::filesystem::path &path : figure_paths("out/plot.svg", GetParam().boxes)) {
    files.push_back(path.generic_string());
  }
  EXPECT_EQ(files, GetParam().files);
}

// The slash and the colon become underscores, while the dot and the hyphen stay. In
// ACollisionGetsThePosition the second box would repeat a_b and gets its position, counted from 1,
// as -2; the third is called a_b-2 itself, which is now taken, and becomes a_b-2-3.
INSTANTIATE_TEST_SUITE_P(
    Boxes, FigurePaths,
    ::testing::Values(
        PathsCase{"OneBoxTakesThePath", {"f"}, {"out/plot.svg"}},
        PathsCase{"SeveralGetTheirNames", {"f", "d"}, {"out/plot-f.svg", "out/plot-d.svg"}},
        PathsCase{"UnsafeCharactersBecomeUnderscores",
                  {"a/b", "c:d", "e.f-g"},
                  {"out/plot-a_b.svg", "out/plot-c_d.svg", "out/plot-e.f-g.svg"}},
        PathsCase{"ACollisionGetsThePosition",
                  {"a/b", "a_b", "a_b-2"},
                  {"out/plot-a_b.svg", "out/plot-a_b-2.svg", "out/plot-a_b-2-3.svg"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
