// What a plot shows, worked out from the lists that boxes sent and free of
// any drawing: the six panels of the lists with their titles, axis labels,
// ranges and ticks, the curves of each box, the pole-zero panel, the notes
// and where they go, and the legend of an overlay. plot_draw.cpp draws it.
#pragma once

#include "patch.h"
#include "plot_roots.h"

#include <array>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class PlotFormat { svg, png };

// The format that the file's extension names (.svg or .png, in any case).
std::optional<PlotFormat> plot_format(const std::filesystem::path &path);

// The magnitude panel in dB shows this far below its highest value unless
// told otherwise: the passband and a deep stopband, not the -300 dB of a
// notch's one point.
inline constexpr double default_decibel_range = 150;

// Impulse and step responses of up to this many samples are drawn as stems
// with a marker on each; longer ones as lines, where stems would merge.
inline constexpr size_t most_stems = 64;
// An overlay of more boxes than this draws them as lines at any length:
// the stems of many boxes hide each other.
inline constexpr size_t most_stem_boxes = 2;

struct AxisRange {
  double low = 0;
  double high = 1;
};

struct PlotOptions {
  bool linear_magnitude = false; // the linear ratio instead of dB
  bool log_frequency = false;    // a log frequency axis
  // Frequencies in Hz at this sample rate; 0 for cycles per sample.
  double sample_rate = 0;
  // How far below its highest value the magnitude panel shows, in dB.
  double decibel_range = default_decibel_range;
  // All boxes in one figure instead of one figure each.
  bool overlay = false;
  // The samples first to last of the time panels; by default up to where
  // the responses have settled (plot_settling.h).
  struct SampleRange {
    int64_t first = 0;
    int64_t last = 0;
  };
  std::optional<SampleRange> time_range;
  // The frequencies of the frequency panels, in the axis's unit (Hz with a
  // sample rate); by default 0 to half the sample rate.
  std::optional<AxisRange> frequency_range;
  // The phase in degrees instead of radians.
  bool degrees = false;
  // No stability notes on stderr (ovro-host --quiet).
  bool quiet = false;
};

enum class PanelAxis { frequency, sample_index };

enum class CurveStyle { line, stems };

// A stretch of consecutive drawable points; a value left out ends one.
struct CurvePiece {
  std::vector<double> x;
  std::vector<double> y;
};

// One box's list in a panel; series is its place in Figure::series.
struct Curve {
  size_t series = 0;
  CurveStyle style = CurveStyle::line;
  std::vector<CurvePiece> pieces;
};

// A tick of an axis that the figure labels itself; minor ticks have no
// label.
struct AxisTick {
  double position = 0;
  std::string label;
};

// Where in its panel a note box goes: a corner of the frame, or above the
// frame's top right, beside the panel's title.
enum class NoteCorner { top_right, top_left, bottom_right, bottom_left, above };

// Where a panel's notes go, as fractions of its frame from the bottom left
// (above the frame: beyond 1): a corner that no curve crosses when there is
// one.
struct NoteBox {
  NoteCorner corner = NoteCorner::top_right;
  double left = 0;
  double right = 0;
  double bottom = 0;
  double top = 0;
  // Every corner is crossed by a curve: the notes go in the least crossed
  // one, over a background that hides the curves below them.
  bool backed = false;
};

struct Panel {
  int64_t outlet = 0;
  std::string title;
  std::string y_label;
  PanelAxis axis = PanelAxis::frequency;
  std::vector<Curve> curves;
  // x is the frequency, or log10 of it on a log axis, or the sample index.
  AxisRange x_range;
  AxisRange y_range;
  // The frequency axis's ticks; the sample axis and every value axis get
  // the plotting library's.
  std::vector<AxisTick> x_ticks;
  // With a sample rate, the delays' second value axis on the right: the
  // values times this scale (milliseconds a sample); 0 for none.
  double right_scale = 0;
  // How far a stem's marker reaches around its point, in fractions of the
  // frame; 0 without stems.
  double marker_width = 0;
  double marker_height = 0;
  // Said in the panel, one line each: values left out or below the range,
  // an unconnected outlet, a list from an earlier message than the title's.
  std::vector<std::string> notes;
  NoteBox note_box;
  // Set when the panel has no curve at all: it says why in its middle and
  // shows no value axis.
  std::vector<std::string> empty;
};

// The zeroes and poles of one box's filter.
struct RootSet {
  size_t series = 0;
  std::vector<RootMark> zeroes;
  std::vector<RootMark> poles;
};

// A closer view of the roots when they all crowd one place of the unit
// circle: within zoom_reach of one point of it (the point in the direction
// of the roots' mean). 0.2 holds a 48 kHz peaking EQ at 1 kHz, whose roots
// lie up to 0.15 from z = 1, and no root set that the whole circle shows
// apart.
inline constexpr double zoom_reach = 0.2;
struct ZoomView {
  std::complex<double> near; // the point of the circle
  AxisRange x;
  AxisRange y;
  std::string title;
};

// The z-plane with the unit circle; one square range for both axes.
struct PoleZeroPanel {
  std::string title;
  std::vector<RootSet> sets;
  AxisRange range;
  // Drawn below the panel, same size, when the roots crowd together.
  std::optional<ZoomView> zoom;
  // Below the panel: boxes whose filter the host does not know, roots left
  // out, then whether each filter is stable.
  std::vector<std::string> notes;
  // Set when no box has a root to show: why, in the panel's middle.
  std::vector<std::string> empty;
};

// How a box of the figure is drawn, from its place: one of 8 colours, one
// of 8 dash patterns (0 solid) and, in an overlay, one of 4 stem and legend
// markers (square, triangle, diamond, filled square: never the o and x of
// zeroes and poles). The first 8 boxes differ in colour and dash; later
// ones repeat a colour with another dash, so that the first 64 boxes all
// have their own pair of colour and dash.
inline constexpr size_t series_colour_count = 8;
inline constexpr size_t series_dash_count = 8;
inline constexpr size_t series_marker_count = 4;
struct SeriesStyle {
  size_t colour = 0;
  size_t dash = 0;
  size_t marker = 0;
};
SeriesStyle series_style(size_t series);

// A box of the figure: its colour and line style follow its place.
struct Series {
  // Its legend entry in an overlay, fitted to the legend's width; empty
  // when it is among the entries left out.
  std::vector<std::string> legend;
};

struct Figure {
  std::vector<std::string> title; // one or two lines
  std::string x_label_frequency;
  std::string x_label_samples;
  bool log_frequency = false;
  std::vector<Series> series;
  bool overlay = false; // several boxes: a legend is drawn
  // Boxes at the end of the legend that did not fit into it; one line says
  // how many.
  size_t legend_left_out = 0;
  std::array<Panel, 6> panels;
  PoleZeroPanel pole_zero;
  // Of each box, in the order of series: whether its filter is stable
  // (plot_stability.h), also among the pole-zero panel's notes; nothing
  // when the host cannot tell.
  std::vector<std::optional<std::string>> stability;
};

// The page of every figure: pixels in a PNG, points in an SVG.
inline constexpr int figure_width = 1600;
inline constexpr int figure_height = 1050;

// The drawing's text sizes as fractions of the page: the width of one
// character (a generous average, so that fitted texts stay inside) and the
// height of one line of the small text of notes and legend, and the width
// of one character of the title.
inline constexpr double note_character_width = 10.5 / figure_width;
inline constexpr double note_line_height = 19.0 / figure_height;
inline constexpr double title_character_width = 14.5 / figure_width;
// The width of one character of an axis's tick labels: the digits of the
// figure's font are 0.64 of its 17-unit size wide.
inline constexpr double tick_character_width = 11.0 / figure_width;
// Notes keep this far from the frame's edges, clear of its tick marks.
inline constexpr double note_inset_width = 16.0 / figure_width;
inline constexpr double note_inset_height = 12.0 / figure_height;
// The markers of stems reach this far around their point; the value and
// sample ranges leave that room inside the frame.
inline constexpr double stem_marker_width = 14.0 / figure_width;
inline constexpr double stem_marker_height = 14.0 / figure_height;

// Where a frame lies on the page, in fractions of its width and height
// counted from the bottom left.
struct PanelFrame {
  double left = 0;
  double right = 0;
  double bottom = 0;
  double top = 0;
};

// Frames 0 to 5 hold the lists in three rows of two: magnitude and phase,
// phase delay and group delay, impulse and step response. Frame 6, right of
// them, is the square pole-zero panel.
// Frame 7, below it, is the pole-zero panel's zoomed view.
inline constexpr size_t pole_zero_frame = 6;
inline constexpr size_t zoom_frame = 7;
PanelFrame panel_frame(size_t index);

// Below the pole-zero panel, or below its zoomed view when there is one:
// its notes, then the legend of an overlay.
PanelFrame legend_frame(bool zoomed = false);

// Whether the box has the six outlets of a filter analysis.
bool has_figure(const BoxRecord &box);

// The figure of boxes for which has_figure holds: one box, or several drawn
// over each other (one colour each and a legend). The title names the box,
// its class and the message that its newest list answered (for several,
// the boxes; the legend gives their messages), and the sample rate when
// one is given.
Figure make_figure(std::span<const BoxRecord *const> boxes, const PlotOptions &options);

// The file of each box's figure: the path itself for one box; for several,
// the box name joined to the stem by '-' ("demo-f.png"). Characters other
// than letters, digits, '.', '_' and '-' in a name become '_', and a name
// that would repeat an earlier file also gets the box's position.
std::vector<std::filesystem::path> figure_paths(const std::filesystem::path &path,
                                                const std::vector<std::string> &box_names);
