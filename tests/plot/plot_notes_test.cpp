// Finding room for a panel's notes: which drawn lines meet a corner's box,
// and how big that box is.
#include "plot_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A panel over 0..1 by 0..1 with one curve of the given points.
Panel panel_with(CurveStyle style, std::vector<double> x, std::vector<double> y) {
  Panel panel;
  panel.x_range = {0, 1};
  panel.y_range = {0, 1};
  panel.curves.push_back({0, style, {{std::move(x), std::move(y)}}});
  return panel;
}

// The top right quarter of the frame.
const NoteBox quarter{NoteCorner::top_right, 0.5, 1, 0.5, 1};

struct CrossCase {
  const char *name;
  CurveStyle style;
  std::vector<double> x;
  std::vector<double> y;
  bool crosses;
};

class CrossesCurves : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CrossesCurves, SegmentsStemsAndPointsMeetTheBox) {
  const CrossCase &c = GetParam();
  EXPECT_EQ(crosses_curves(panel_with(c.style, c.x, c.y), quarter), c.crosses);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, CrossesCurves,
    ::testing::Values(CrossCase{"Below", CurveStyle::line, {0, 1}, {0.2, 0.3}, false},
                      CrossCase{"Through", CurveStyle::line, {0, 1}, {0.2, 0.9}, true},
                      // Both points outside, the segment between them across the box.
                      CrossCase{"AcrossTheCorner", CurveStyle::line, {0.4, 1}, {0.8, 0.4}, true},
                      CrossCase{"PastTheCorner", CurveStyle::line, {0.1, 0.6}, {0.7, 0.1}, false},
                      CrossCase{"APointInside", CurveStyle::line, {0.7}, {0.7}, true},
                      CrossCase{"AStemUpIntoIt", CurveStyle::stems, {0.8}, {0.9}, true},
                      CrossCase{"AStemBelowIt", CurveStyle::stems, {0.8}, {0.3}, false},
                      // The base line of stems at 0 runs along the bottom.
                      CrossCase{"StemsBaseLine", CurveStyle::stems, {0.2}, {0.1}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CrossesCurves, TheStemsBaseLineMeetsABoxOverZero) {
  Panel panel = panel_with(CurveStyle::stems, {0.2}, {-0.5});
  panel.y_range = {-1, 0.2};
  // 0 lies at 5/6 of the height, inside the quarter's band.
  EXPECT_TRUE(crosses_curves(panel, quarter));
}

TEST(NoteBoxSize, GrowsWithTheNotesAndKeepsToItsCorner) {
  const PanelFrame frame{0.1, 0.4, 0.5, 0.7};
  const std::vector<std::string> one{"outlet 1 not connected"};
  const std::vector<std::string> two{"outlet 1 not connected", "from line 12: a longer message"};
  const NoteBox small = note_box(NoteCorner::top_right, one, frame);
  const NoteBox large = note_box(NoteCorner::top_right, two, frame);
  EXPECT_EQ(small.right, 1);
  EXPECT_EQ(small.top, 1);
  EXPECT_LT(large.left, small.left);
  EXPECT_LT(large.bottom, small.bottom);
  // Wide enough for the characters of the longest line.
  EXPECT_GE((1 - large.left) * (frame.right - frame.left), 30 * note_character_width);
  const NoteBox bottom_left = note_box(NoteCorner::bottom_left, two, frame);
  EXPECT_EQ(bottom_left.left, 0);
  EXPECT_EQ(bottom_left.bottom, 0);
  EXPECT_DOUBLE_EQ(bottom_left.right, 1 - large.left);
  EXPECT_DOUBLE_EQ(bottom_left.top, 1 - large.bottom);
}

} // namespace
