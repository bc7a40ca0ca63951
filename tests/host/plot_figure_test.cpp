// What a figure shows, worked out from hand-made box records: panel labels,
// the points of each curve and where values left out break it, the axis
// ranges, the notes and the file names of several figures.
#include "plot_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Fills a box record by hand, turns it into a figure with make_figure and checks the resulting
// panels, with no module loaded and nothing drawn. The shared fixture holds a box with six
// connected outlets and a sequence counter; a test stores lists with send_all or send, then reads
// one panel or the whole figure. Parameterised suites derive from the same fixture to run tables
// of labels, left-out values and ranges. Page frames, the output format and file names are checked
// on their own, without a box.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Each double becomes a Value of the floating kind, so integers and symbols have to be written out
// in the case itself.
std::vector<Value> numbers(const std::vector<double> &values) {
  return {values.begin(), values.end()};
}

class FigureOfABox : public ::testing::Test {
protected:
  FigureOfABox() {
    box.name = "f";
    box.class_name = "sorvane";
    // Six outlets are what has_figure asks for, one for each panel.
    box.outlets.resize(6);
    for (OutletRecord &outlet : box.outlets) {
      outlet.connected = true;
    }
  }

  // Every outlet sends the values, in answer to one message.
  void send_all(const std::vector<Value> &values, const std::string &message = "buttertest_double",
                int64_t line = 2) {
    // Raised once for the whole group, so all six records share a number and none counts as older
    // than another.
    ++sequence;
    for (OutletRecord &outlet : box.outlets) {
      outlet.sent = SentList{values, message, line, sequence};
    }
  }

  void send(size_t outlet, const std::vector<Value> &values, const std::string &message,
            int64_t line) {
    // Raises the sequence on each call, which makes this outlet's record newer than everything
    // stored before it.
    box.outlets[outlet].sent = SentList{values, message, line, ++sequence};
  }

  // Builds a new figure on each call and returns the panel by value, since the figure is gone when
  // the call ends. An index out of range throws.
  Panel panel(size_t index, const PlotOptions &options = {}) const {
    return make_figure(box, options).panels.at(index);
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

// Joins the box fixture with a parameter, so each case gets its own freshly built box.
class PanelLabel : public FigureOfABox, public ::testing::WithParamInterface<PanelLabels> {};

TEST_P(PanelLabel, NamesItsOutletAndUnit) {
  const PanelLabels &expected = GetParam();
  // No list has been sent at this point, so the labels must come from the outlet's position alone.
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

TEST_F(FigureOfABox, MagnitudeInDecibelsLeavesOutZeroAndNegative) {
  // Decibels are 20 * log10(value): 1 gives 0, 0.1 gives -20 and 0.01 gives -40. The zero splits
  // the curve in two, while the negative value at the end adds no empty piece.
  send_all(numbers({1, 0.1, 0, 0.01, -0.5}));
  const Panel shown = panel(0);
  ASSERT_EQ(shown.pieces.size(), 2u);
  EXPECT_EQ(shown.pieces[0].y, (std::vector<double>{0, -20}));
  ASSERT_EQ(shown.pieces[1].y.size(), 1u);
  EXPECT_DOUBLE_EQ(shown.pieces[1].y[0], -40);
  EXPECT_EQ(shown.notes,
            std::vector<std::string>{"left out: 1 zero (-inf dB), 1 negative (no dB)"});
}

TEST_F(FigureOfABox, LinearMagnitudeDrawsTheRatio) {
  send_all(numbers({1, 0.1, 0}));
  // The first option selects linear magnitude, the second logarithmic frequency. Zero is an
  // ordinary value on a linear scale, so the curve stays whole and needs no note.
  const Panel shown = panel(0, PlotOptions{true, false});
  EXPECT_EQ(shown.y_label, "magnitude (linear ratio)");
  ASSERT_EQ(shown.pieces.size(), 1u);
  EXPECT_EQ(shown.pieces[0].y, (std::vector<double>{1, 0.1, 0}));
  EXPECT_TRUE(shown.notes.empty());
}

TEST_F(FigureOfABox, FrequenciesAreTheAnalysisGrid) {
  send_all(numbers({1, 2, 3, 4}));
  const Panel shown = panel(1);
  ASSERT_EQ(shown.pieces.size(), 1u);
  // Point i of n lies at 0.5 * i / n: with four values the step is 0.125 and the last point is
  // 0.375. The axis still runs to 0.5, which no point reaches.
  EXPECT_EQ(shown.pieces[0].x, (std::vector<double>{0, 0.125, 0.25, 0.375}));
  EXPECT_EQ(shown.x_range.low, 0);
  EXPECT_EQ(shown.x_range.high, 0.5);
}

TEST_F(FigureOfABox, LogFrequencyLeavesOutZeroAndTakesLogarithms) {
  send_all(numbers({1, 2, 3, 4}));
  // Frequency 0 has no logarithm, so the first point goes and three of the four remain, with y
  // starting at 2.
  const Panel shown = panel(1, PlotOptions{false, true});
  ASSERT_EQ(shown.pieces.size(), 1u);
  ASSERT_EQ(shown.pieces[0].x.size(), 3u);
  EXPECT_DOUBLE_EQ(shown.pieces[0].x[0], std::log10(0.125));
  EXPECT_DOUBLE_EQ(shown.pieces[0].x[2], std::log10(0.375));
  EXPECT_EQ(shown.pieces[0].y, (std::vector<double>{2, 3, 4}));
  // The axis starts at the first frequency above zero and ends at 0.5, not at the last point,
  // 0.375.
  EXPECT_DOUBLE_EQ(shown.x_range.low, std::log10(0.125));
  EXPECT_DOUBLE_EQ(shown.x_range.high, std::log10(0.5));
  // Dropping the point at frequency 0 belongs to the scale, so it is not reported like a value
  // left out of the list.
  EXPECT_TRUE(shown.notes.empty());
  EXPECT_NE(make_figure(box, PlotOptions{false, true}).x_label_frequency.find("log"),
            std::string::npos);
}

TEST_F(FigureOfABox, SamplesAreIndexedFromZero) {
  send_all(numbers({0.5, 0.25, 0.125}));
  const Panel shown = panel(4);
  ASSERT_EQ(shown.pieces.size(), 1u);
  EXPECT_EQ(shown.pieces[0].x, (std::vector<double>{0, 1, 2}));
  // The range reaches past the first and last index, so samples 0 and 2 do not fall on the frame.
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
  for (const CurvePiece &piece : shown.pieces) {
    // Points are dropped as pairs; a value removed from y alone would shift the rest of the curve
    // against its x positions.
    EXPECT_EQ(piece.x.size(), piece.y.size());
    pieces.push_back(piece.y);
  }
  EXPECT_EQ(pieces, c.pieces);
  // An empty note in the table stands for no notes at all, not for a list holding one empty
  // string.
  const std::vector<std::string> notes =
      std::string(c.note).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note};
  EXPECT_EQ(shown.notes, notes);
  // Nothing left out may stretch the axis.
  EXPECT_TRUE(std::isfinite(shown.y_range.low) && std::isfinite(shown.y_range.high));
}

// Neighbouring bad values make a single break: inf followed by -inf separates {2, 3} from {4} with
// no empty piece between. The limit applies to the magnitude, so 1e301 and -2e305 are both counted
// as beyond 1e300. Integers are drawn like floating values, while a symbol breaks the curve.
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

// The panel index matters as well as the values, since panels 4 and 5 are indexed by sample and
// must also include zero in their range.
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
  // Checks the span, not just the ends: two finite limits can still lie so far apart that their
  // difference overflows to infinity.
  ASSERT_TRUE(std::isfinite(range.high - range.low));
  const double size = std::max(std::abs(range.low), std::abs(range.high));
  // The span must be at least 1% of the larger limit. For a constant 5, limits of 4.9 and 5.1
  // would do: 0.2 against 0.051.
  EXPECT_GE(range.high - range.low, 0.01 * size);
  for (const CurvePiece &piece : shown.pieces) {
    for (double y : piece.y) {
      EXPECT_GT(y, range.low);
      EXPECT_LT(y, range.high);
    }
  }
  // Sample panels need zero strictly inside the range, even for values such as 10, 11, 12 that lie
  // far from it.
  if (shown.axis == PanelAxis::sample_index) {
    EXPECT_LT(range.low, 0);
    EXPECT_GT(range.high, 0);
  }
}

// RoundingNoise holds 1 and the next double above it, a spread far too small to label; the
// constant lists have no spread at all. The range cannot be taken from the values alone in these
// cases.
INSTANTIATE_TEST_SUITE_P(Lists, ValueRange,
                         ::testing::Values(RangeCase{"Spread", {-3, 1, 7}, 1},
                                           RangeCase{"Constant", {5, 5, 5}, 3},
                                           RangeCase{"ConstantZero", {0, 0}, 3},
                                           RangeCase{"RoundingNoise", {1, 1 + 2.2e-16, 1}, 2},
                                           RangeCase{"LargestOfBothSigns", {-1e300, 1e300}, 4},
                                           RangeCase{"StemsAwayFromZero", {10, 11, 12}, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FigureOfABox, EmptyPanelsKeepASaneRange) {
  const Panel shown = panel(2);
  EXPECT_FALSE(shown.has_list);
  EXPECT_TRUE(shown.pieces.empty());
  EXPECT_LT(shown.y_range.low, shown.y_range.high);
  EXPECT_EQ(shown.notes, std::vector<std::string>{"no list sent"});
  EXPECT_EQ(make_figure(box, {}).title, "box f (sorvane): no list sent");
}

TEST_F(FigureOfABox, TitleNamesTheNewestMessageAndOlderListsSayTheirs) {
  send_all(numbers({1, 2}), "dictionary notch", 28);
  // Disconnecting after the list was stored leaves the list in place, so panel 2 must show two
  // notes: the connection first, then the older message.
  box.outlets[2].connected = false;
  send(0, numbers({1, 2}), "dictionary lowpass", 33);
  const Figure figure = make_figure(box, {});
  EXPECT_EQ(figure.title, "box f (sorvane): dictionary lowpass");
  // Outlet 0 holds the newest sequence, the one named in the title, so its panel needs no note
  // about its origin.
  EXPECT_TRUE(figure.panels[0].notes.empty());
  EXPECT_EQ(figure.panels[1].notes, std::vector<std::string>{"from line 28: dictionary notch"});
  EXPECT_EQ(figure.panels[2].notes,
            (std::vector<std::string>{"outlet 2 not connected", "from line 28: dictionary notch"}));
}

TEST_F(FigureOfABox, AnEmptyListIsSaid) {
  // A list without values counts as sent, so has_list is true and the note differs from "no list
  // sent".
  send_all({});
  const Panel shown = panel(4);
  EXPECT_TRUE(shown.has_list);
  EXPECT_TRUE(shown.pieces.empty());
  EXPECT_EQ(shown.notes, std::vector<std::string>{"empty list"});
}

TEST_F(FigureOfABox, OnlyABoxWithSixOutletsHasAFigure) {
  EXPECT_TRUE(has_figure(box));
  box.outlets.resize(2);
  EXPECT_FALSE(has_figure(box));
}

// Frames are given as fractions of the page, from 0 to 1, with y growing upwards: the first row's
// bottom lies above the next row's top.
TEST(PanelFrames, SixFramesInsideThePageWithoutOverlap) {
  for (size_t i = 0; i < 6; ++i) {
    const PanelFrame a = panel_frame(i);
    EXPECT_GT(a.left, 0);
    EXPECT_LT(a.right, 1);
    EXPECT_GT(a.bottom, 0);
    EXPECT_LT(a.top, 1);
    EXPECT_LT(a.left, a.right);
    EXPECT_LT(a.bottom, a.top);
    // Comparing only with earlier panels covers each of the 15 pairs once.
    for (size_t j = 0; j < i; ++j) {
      const PanelFrame b = panel_frame(j);
      // The comparisons are strict, so frames that merely touch fail too; one separating side is
      // enough.
      const bool apart =
          a.right < b.left || b.right < a.left || a.top < b.bottom || b.top < a.bottom;
      EXPECT_TRUE(apart) << "panels " << j << " and " << i;
    }
  }
  // Left to right, then top to bottom.
  EXPECT_LT(panel_frame(0).left, panel_frame(1).left);
  EXPECT_GT(panel_frame(0).bottom, panel_frame(2).top);
  EXPECT_GT(panel_frame(2).bottom, panel_frame(4).top);
}

struct FormatCase {
  const char *path;
  std::optional<PlotFormat> format;
};

class PlotFormatOf : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PlotFormatOf, FollowsTheExtensionInAnyCase) {
  EXPECT_EQ(plot_format(GetParam().path), GetParam().format);
}

// Only the last extension counts, so "a.svg.txt" has no format, and neither has a bare "svg",
// which is a name without an extension.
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
    // The generic form uses forward slashes on every platform, so the expected strings hold on
    // Windows too.
    files.push_back(path.generic_string());
  }
  EXPECT_EQ(files, GetParam().files);
}

// In the collision case "a/b" becomes "a_b", so the second box, itself named "a_b", gets its
// position: "a_b-2". That takes the name the third box would have had, which therefore becomes
// "a_b-2-3".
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
