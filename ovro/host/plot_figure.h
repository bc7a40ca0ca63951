// What a plot of one box shows, worked out from the lists the box sent and
// free of any drawing: the six panels with their titles, axis labels and
// ranges, the points of each curve, and the notes about values left out.
// plot.cpp draws it.
#pragma once

#include "patch.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class PlotFormat { svg, png };

// The format that the file's extension names (.svg or .png, in any case).
std::optional<PlotFormat> plot_format(const std::filesystem::path &path);

struct PlotOptions {
  bool linear_magnitude = false; // the linear ratio instead of dB
  bool log_frequency = false;    // a log frequency axis
};

enum class PanelAxis { frequency, sample_index };

// A stretch of consecutive drawable points; a value left out ends one.
struct CurvePiece {
  std::vector<double> x;
  std::vector<double> y;
};

struct AxisRange {
  double low = 0;
  double high = 1;
};

struct Panel {
  int64_t outlet = 0;
  std::string title;
  std::string y_label;
  PanelAxis axis = PanelAxis::frequency;
  bool has_list = false;
  std::vector<CurvePiece> pieces;
  // x is the frequency, or log10 of it on a log axis, or the sample index.
  AxisRange x_range;
  AxisRange y_range;
  // Said in the panel: values left out, an unconnected outlet, a list from
  // an earlier message than the title's.
  std::vector<std::string> notes;
};

struct Figure {
  std::string title;
  std::string x_label_frequency;
  std::string x_label_samples;
  bool log_frequency = false;
  std::array<Panel, 6> panels;
};

// The page of every figure: pixels in a PNG, points in an SVG.
inline constexpr int figure_width = 1200;
inline constexpr int figure_height = 1050;

// Where a panel's frame lies on the page, in fractions of its width and
// height counted from the bottom left. Panels go in three rows of two:
// magnitude and phase, phase delay and group delay, impulse and step.
struct PanelFrame {
  double left = 0;
  double right = 0;
  double bottom = 0;
  double top = 0;
};
PanelFrame panel_frame(size_t index);

// Whether the box has the six outlets of a filter analysis.
bool has_figure(const BoxRecord &box);

// The figure of a box for which has_figure holds: magnitude, phase, phase
// delay, group delay, impulse and step response. The title names the box,
// its class and the message that its newest list answered.
Figure make_figure(const BoxRecord &box, const PlotOptions &options);

// The file of each box's figure: the path itself for one box; for several,
// the box name joined to the stem by '-' ("demo-f.png"). Characters other
// than letters, digits, '.', '_' and '-' in a name become '_', and a name
// that would repeat an earlier file also gets the box's position.
std::vector<std::filesystem::path> figure_paths(const std::filesystem::path &path,
                                                const std::vector<std::string> &box_names);
