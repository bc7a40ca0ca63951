// Draws a figure with PLplot: its svg device for SVG files and the cairo
// driver's pngcairo device for PNG, one page of six framed panels of lists,
// the pole-zero panel and, for an overlay, the legend.
#include "plot_draw.h"

#include "plot_file.h"

#include <plplot.h>
#include <plstream.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Colour map 0 as the figure uses it: the series colours follow the fixed
// ones, the first of them the blue of a single box.
enum Colour : PLINT { background, ink, note, grid, minor_grid, first_series };
struct Rgb {
  PLINT red, green, blue;
};
constexpr std::array<Rgb, 5> fixed_colours{
    {{255, 255, 255}, {0, 0, 0}, {70, 70, 70}, {205, 205, 205}, {232, 232, 232}}};
constexpr std::array<Rgb, 8> series_colours{{{31, 119, 180},
                                             {255, 127, 14},
                                             {44, 160, 44},
                                             {214, 39, 40},
                                             {148, 103, 189},
                                             {140, 86, 75},
                                             {227, 119, 194},
                                             {127, 127, 127}}};

PLINT series_colour(size_t series) {
  return first_series + static_cast<PLINT>(series_style(series).colour);
}

// Later boxes of an overlay are drawn dashed and with smaller markers, so
// that a curve or root that lies on an earlier box's stays visible.
PLINT series_line_style(size_t series) { return 1 + static_cast<PLINT>(series_style(series).dash); }
double series_marker_scale(size_t series) {
  return std::max(0.35, 1 - 0.4 * static_cast<double>(series));
}

// PLplot's Hershey symbols for poin.
constexpr PLINT circle_symbol = 4;
constexpr PLINT dot_symbol = 17;
// Square, triangle, diamond and filled square.
constexpr std::array<PLINT, series_marker_count> overlay_symbols{6, 7, 10, 14};

// The marker of a box's stems and legend entry: circles for a box alone,
// in an overlay marks that cannot be taken for zeroes or poles.
PLINT stem_symbol(size_t series, bool overlay) {
  return overlay ? overlay_symbols[series_style(series).marker] : circle_symbol;
}

// Character sizes (scale factors of PLplot's default) that give the
// note_character_width and title_character_width of the figure.
constexpr double small_text = 0.5;
constexpr double title_text = 0.75;
constexpr double count_text = 0.65;

// A panel's title stands this many character heights above its frame.
constexpr double title_shift = 0.8;

// Room for PLplot's list of devices; it has a few dozen at most.
constexpr int most_devices = 256;

// The PLplot device for the file, if this PLplot has it.
std::string device_for(const std::filesystem::path &path) {
  const std::optional<PlotFormat> format = plot_format(path);
  if (!format) {
    throw PlotError("a plot file ends in .svg or .png");
  }
  const std::string device = *format == PlotFormat::svg ? "svg" : "pngcairo";
  // plgDevs fills arrays that the caller gives, as many entries as it has
  // room for.
  std::vector<const char *> menu(most_devices);
  std::vector<const char *> names(most_devices);
  const char **menu_data = menu.data();
  const char **names_data = names.data();
  int count = most_devices;
  plgDevs(&menu_data, &names_data, &count);
  for (int i = 0; i < std::min(count, most_devices); ++i) {
    if (names[static_cast<size_t>(i)] != nullptr && device == names[static_cast<size_t>(i)]) {
      return device;
    }
  }
  throw PlotError("this PLplot has no " + device + " device");
}

// PLplot reads '#' as the start of an escape sequence; "##" is a '#'.
std::string plot_text(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    escaped += c == '#' ? std::string("##") : std::string(1, c);
  }
  return escaped;
}

// The world coordinates of a point given in fractions of the window.
struct Window {
  AxisRange x;
  AxisRange y;
  double x_at(double fraction) const { return x.low + fraction * (x.high - x.low); }
  double y_at(double fraction) const { return y.low + fraction * (y.high - y.low); }
};

// Lines of small text from a top edge down, in fractions of the frame,
// left or right aligned at x.
void draw_lines(plstream &pls, const Window &window, const std::vector<std::string> &lines,
                double x, double top, double line_height, double justify) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const double y = top - (static_cast<double>(i) + 0.5) * line_height;
    pls.ptex(window.x_at(x), window.y_at(y), 1, 0, justify, plot_text(lines[i]).c_str());
  }
}

void draw_centred(plstream &pls, const Window &window, const std::vector<std::string> &lines,
                  const PanelFrame &frame) {
  const double line_height = note_line_height / (frame.top - frame.bottom);
  const double top = 0.5 + line_height * static_cast<double>(lines.size()) / 2;
  pls.col0(note);
  draw_lines(pls, window, lines, 0.5, top, line_height, 0.5);
}

// The frequency axis from the figure's own ticks: grid lines, tick marks on
// the bottom and top edges, labels below.
void draw_frequency_axis(plstream &pls, const Panel &panel, const Window &window) {
  const double height = window.y.high - window.y.low;
  for (const AxisTick &tick : panel.x_ticks) {
    pls.col0(tick.label.empty() ? minor_grid : grid);
    pls.width(0.5);
    pls.join(tick.position, window.y.low, tick.position, window.y.high);
  }
  pls.col0(ink);
  pls.width(1);
  for (const AxisTick &tick : panel.x_ticks) {
    const double length = (tick.label.empty() ? 0.015 : 0.03) * height;
    pls.join(tick.position, window.y.low, tick.position, window.y.low + length);
    pls.join(tick.position, window.y.high, tick.position, window.y.high - length);
    if (!tick.label.empty()) {
      const double at = (tick.position - window.x.low) / (window.x.high - window.x.low);
      pls.mtex("b", 1.5, at, 0.5, plot_text(tick.label).c_str());
    }
  }
}

void draw_axes(plstream &pls, const Panel &panel, const Figure &figure, const Window &window) {
  const bool frequency = panel.axis == PanelAxis::frequency;
  const bool empty = !panel.empty.empty();
  if (!empty) {
    pls.col0(grid);
    pls.width(0.5);
    pls.box(frequency ? "" : "g", 0, 0, "g", 0, 0);
    if (frequency) {
      draw_frequency_axis(pls, panel, window);
    }
  }
  pls.col0(ink);
  pls.width(1);
  const bool right_axis = !empty && panel.right_scale > 0;
  pls.box(empty       ? "bc"
          : frequency ? "bc"
                      : "bcnst",
          0, 0,
          empty        ? "bc"
          : right_axis ? "bnstv"
                       : "bcnstv",
          0, 0);
  if (right_axis) {
    // The same values in the second unit, labelled on the right edge.
    pls.wind(window.x.low, window.x.high, window.y.low * panel.right_scale,
             window.y.high * panel.right_scale);
    pls.box("", 0, 0, "cmstv", 0, 0);
    pls.wind(window.x.low, window.x.high, window.y.low, window.y.high);
  }
  const std::string &x_label = frequency ? figure.x_label_frequency : figure.x_label_samples;
  pls.mtex("b", 2.8, 0.5, 0.5, plot_text(x_label).c_str());
  pls.mtex("l", 6.0, 0.5, 0.5, plot_text(panel.y_label).c_str());
  pls.mtex("t", title_shift, 0, 0, plot_text(panel.title).c_str());
}

void draw_notes(plstream &pls, const Panel &panel, const Window &window, const PanelFrame &frame) {
  if (panel.notes.empty()) {
    return;
  }
  const NoteBox &box = panel.note_box;
  const bool right = box.corner == NoteCorner::top_right ||
                     box.corner == NoteCorner::bottom_right || box.corner == NoteCorner::above;
  const bool top = box.corner == NoteCorner::top_right || box.corner == NoteCorner::top_left;
  if (box.corner == NoteCorner::above) {
    // Upwards from the title's line, the last note nearest the frame; mtex
    // counts in character heights.
    PLFLT default_height = 0;
    PLFLT character_height = 0;
    pls.gchr(default_height, character_height);
    PLFLT page_left = 0;
    PLFLT page_right = 0;
    PLFLT page_bottom = 0;
    PLFLT page_top = 0;
    pls.gspa(page_left, page_right, page_bottom, page_top);
    const double line = note_line_height * (page_top - page_bottom) / character_height;
    pls.col0(note);
    const size_t count = panel.notes.size();
    for (size_t i = 0; i < count; ++i) {
      const double shift = title_shift + static_cast<double>(count - 1 - i) * line;
      pls.mtex("t", shift, 1, 1, plot_text(panel.notes[i]).c_str());
    }
    return;
  }
  const double line_height = note_line_height / (frame.top - frame.bottom);
  const double inset_x = note_inset_width / (frame.right - frame.left);
  const double inset_y = note_inset_height / (frame.top - frame.bottom);
  if (box.backed) {
    const std::array<double, 4> xs{window.x_at(box.left), window.x_at(box.right),
                                   window.x_at(box.right), window.x_at(box.left)};
    const std::array<double, 4> ys{window.y_at(box.bottom), window.y_at(box.bottom),
                                   window.y_at(box.top), window.y_at(box.top)};
    pls.col0(background);
    pls.fill(4, xs.data(), ys.data());
    pls.col0(grid);
    pls.width(0.5);
    pls.join(xs[0], ys[0], xs[1], ys[1]);
    pls.join(xs[1], ys[1], xs[2], ys[2]);
    pls.join(xs[2], ys[2], xs[3], ys[3]);
    pls.join(xs[3], ys[3], xs[0], ys[0]);
  }
  const double x = right ? box.right - inset_x : box.left + inset_x;
  const double text_top = top ? box.top - inset_y : box.top - 0.15 * line_height;
  pls.col0(note);
  draw_lines(pls, window, panel.notes, x, text_top, line_height, right ? 1 : 0);
}

void draw_curve(plstream &pls, const Curve &curve, const Panel &panel, double marker_size,
                bool overlay) {
  pls.col0(series_colour(curve.series));
  if (curve.style == CurveStyle::line) {
    pls.width(1.5);
    pls.lsty(series_line_style(curve.series));
    for (const CurvePiece &piece : curve.pieces) {
      if (piece.x.size() == 1) {
        pls.poin(1, piece.x.data(), piece.y.data(), dot_symbol);
      } else {
        pls.line(static_cast<PLINT>(piece.x.size()), piece.x.data(), piece.y.data());
      }
    }
    pls.lsty(1);
    return;
  }
  pls.col0(ink);
  pls.width(0.5);
  pls.join(panel.x_range.low, 0, panel.x_range.high, 0);
  pls.col0(series_colour(curve.series));
  pls.width(1);
  for (const CurvePiece &piece : curve.pieces) {
    for (size_t i = 0; i < piece.x.size(); ++i) {
      pls.join(piece.x[i], 0, piece.x[i], piece.y[i]);
    }
  }
  // Markers that a backed note box would hide are left out.
  const NoteBox &box = panel.note_box;
  const auto hidden = [&](double x, double y) {
    const double u = (x - panel.x_range.low) / (panel.x_range.high - panel.x_range.low);
    const double v = (y - panel.y_range.low) / (panel.y_range.high - panel.y_range.low);
    return box.backed && !panel.notes.empty() && u + panel.marker_width > box.left &&
           u - panel.marker_width < box.right && v + panel.marker_height > box.bottom &&
           v - panel.marker_height < box.top;
  };
  pls.ssym(0, marker_size * series_marker_scale(curve.series));
  for (const CurvePiece &piece : curve.pieces) {
    for (size_t i = 0; i < piece.x.size(); ++i) {
      if (!hidden(piece.x[i], piece.y[i])) {
        pls.poin(1, &piece.x[i], &piece.y[i], stem_symbol(curve.series, overlay));
      }
    }
  }
  pls.ssym(0, marker_size);
}

void draw_panel(plstream &pls, const Panel &panel, const Figure &figure, const PanelFrame &frame) {
  const Window window{panel.x_range, panel.y_range};
  pls.vpor(frame.left, frame.right, frame.bottom, frame.top);
  pls.wind(window.x.low, window.x.high, window.y.low, window.y.high);
  draw_axes(pls, panel, figure, window);
  for (const Curve &curve : panel.curves) {
    draw_curve(pls, curve, panel, 0.6, figure.overlay);
  }
  draw_notes(pls, panel, window, frame);
  if (!panel.empty.empty()) {
    draw_centred(pls, window, panel.empty, frame);
  }
}

// The marks of one box's roots, drawn as lines so that they centre exactly
// on the root: a circle for a zero, an x for a pole, in the box's colour
// and smaller for each later box. The count of a
// repeated root goes beside it, on another side for each box of an
// overlay, so that counts of roots that lie on each other stay apart.
struct CountLabel {
  double x = 0;
  double y = 0;
  std::string text;
};

void draw_marks(plstream &pls, const std::vector<RootMark> &marks, bool zeroes, double size,
                size_t series, std::vector<CountLabel> &counts) {
  const double radius = size * series_marker_scale(series);
  const double x_side = series % 4 < 2 ? 1 : -1;
  const double y_side = series % 2 == 0 ? 1 : -1;
  constexpr int circle_points = 25;
  for (const RootMark &mark : marks) {
    const double x = mark.value.real();
    const double y = mark.value.imag();
    if (zeroes) {
      std::vector<double> xs(circle_points);
      std::vector<double> ys(circle_points);
      for (int i = 0; i < circle_points; ++i) {
        const double angle = 2 * std::numbers::pi * i / (circle_points - 1);
        xs[static_cast<size_t>(i)] = x + radius * std::cos(angle);
        ys[static_cast<size_t>(i)] = y + radius * std::sin(angle);
      }
      pls.line(circle_points, xs.data(), ys.data());
    } else {
      pls.join(x - radius, y - radius, x + radius, y + radius);
      pls.join(x - radius, y + radius, x + radius, y - radius);
    }
    if (mark.count > 1) {
      const std::string text = std::to_string(mark.count);
      const double label_x = x + x_side * 1.6 * size;
      const double label_y = y + y_side * 1.6 * size;
      // A count that an earlier box already wrote at the same place is not
      // written again.
      const auto same = [&](const CountLabel &label) {
        return label.text == text && std::abs(label.x - label_x) < size &&
               std::abs(label.y - label_y) < size;
      };
      if (std::none_of(counts.begin(), counts.end(), same)) {
        pls.ptex(label_x, label_y, 1, 0, x_side > 0 ? 0 : 1, text.c_str());
        counts.push_back({label_x, label_y, text});
      }
    }
  }
}

// The roots over the unit circle in a frame: the whole panel or its
// zoomed view.
void draw_roots(plstream &pls, const PoleZeroPanel &panel, const Window &window,
                const PanelFrame &frame, const std::string &title) {
  pls.vpor(frame.left, frame.right, frame.bottom, frame.top);
  pls.wind(window.x.low, window.x.high, window.y.low, window.y.high);
  pls.col0(ink);
  pls.width(1);
  pls.mtex("t", title_shift, 0, 0, plot_text(title).c_str());
  if (!panel.empty.empty()) {
    // Only the frame and why it is empty.
    pls.box("bc", 0, 0, "bc", 0, 0);
    draw_centred(pls, window, panel.empty, frame);
    return;
  }
  pls.col0(grid);
  pls.width(0.5);
  pls.box("g", 0, 0, "g", 0, 0);
  pls.join(window.x.low, 0, window.x.high, 0);
  pls.join(0, window.y.low, 0, window.y.high);
  pls.col0(ink);
  pls.width(1);
  pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
  pls.mtex("b", 2.8, 0.5, 0.5, "real part");
  pls.mtex("l", 4.0, 0.5, 0.5, "imaginary part");
  // The unit circle, finely enough for a zoomed view's arc.
  constexpr int circle_points = 3601;
  std::vector<double> x(circle_points);
  std::vector<double> y(circle_points);
  for (int i = 0; i < circle_points; ++i) {
    const double angle = 2 * std::numbers::pi * i / (circle_points - 1);
    x[static_cast<size_t>(i)] = std::cos(angle);
    y[static_cast<size_t>(i)] = std::sin(angle);
  }
  pls.col0(note);
  pls.width(0.8);
  pls.line(circle_points, x.data(), y.data());
  const double size = 0.03 * (window.x.high - window.x.low);
  pls.schr(0, count_text);
  std::vector<CountLabel> counts;
  for (const RootSet &set : panel.sets) {
    pls.col0(series_colour(set.series));
    // Later boxes draw thinner, so that an earlier box's mark shows around.
    pls.width(set.series == 0 ? 2.0 : 1.2);
    draw_marks(pls, set.zeroes, true, size, set.series, counts);
    draw_marks(pls, set.poles, false, size, set.series, counts);
  }
  pls.schr(0, small_text);
}

void draw_pole_zero(plstream &pls, const PoleZeroPanel &panel) {
  draw_roots(pls, panel, {panel.range, panel.range}, panel_frame(pole_zero_frame), panel.title);
  if (panel.zoom) {
    draw_roots(pls, panel, {panel.zoom->x, panel.zoom->y}, panel_frame(zoom_frame),
               panel.zoom->title);
  }
}

// Under the pole-zero panel: its notes, then one entry a box of an overlay
// with the box's line and marker.
void draw_legend(plstream &pls, const Figure &figure) {
  const PanelFrame frame = legend_frame(figure.pole_zero.zoom.has_value());
  const Window window{{0, 1}, {0, 1}};
  pls.vpor(frame.left, frame.right, frame.bottom, frame.top);
  pls.wind(0, 1, 0, 1);
  const double line_height = note_line_height / (frame.top - frame.bottom);
  const double sample = 4 * note_character_width / (frame.right - frame.left);
  double top = 1;
  pls.col0(note);
  draw_lines(pls, window, figure.pole_zero.notes, 0, top, line_height, 0);
  top -= line_height * (static_cast<double>(figure.pole_zero.notes.size()) + 0.5);
  if (!figure.overlay) {
    return;
  }
  for (size_t i = 0; i < figure.series.size(); ++i) {
    const Series &series = figure.series[i];
    if (series.legend.empty()) {
      continue;
    }
    const double y = top - 0.5 * line_height;
    pls.col0(series_colour(i));
    pls.width(1.5);
    pls.lsty(series_line_style(i));
    pls.join(0, y, 0.8 * sample, y);
    pls.lsty(1);
    const double middle = 0.4 * sample;
    pls.ssym(0, 0.6 * series_marker_scale(i));
    pls.poin(1, &middle, &y, stem_symbol(i, true));
    pls.ssym(0, 0.6);
    pls.col0(ink);
    draw_lines(pls, window, series.legend, sample, top, line_height, 0);
    top -= line_height * (static_cast<double>(series.legend.size()) + 0.3);
  }
  if (figure.legend_left_out > 0) {
    pls.col0(note);
    const size_t count = figure.legend_left_out;
    draw_lines(pls, window,
               {"... and " + std::to_string(count) + (count == 1 ? " more box" : " more boxes")}, 0,
               top, line_height, 0);
  }
}

void draw_page(const Figure &figure, const std::string &device, const std::filesystem::path &path) {
  // The stream ends, and its file is complete, when it goes out of scope.
  plstream pls;
  pls.sdev(device.c_str());
  pls.sfnam(path.string().c_str());
  pls.spage(0, 0, figure_width, figure_height, 0, 0);
  std::vector<PLINT> red;
  std::vector<PLINT> green;
  std::vector<PLINT> blue;
  for (const auto &colours :
       {std::span<const Rgb>(fixed_colours), std::span<const Rgb>(series_colours)}) {
    for (const Rgb &colour : colours) {
      red.push_back(colour.red);
      green.push_back(colour.green);
      blue.push_back(colour.blue);
    }
  }
  pls.scmap0(red.data(), green.data(), blue.data(), static_cast<PLINT>(red.size()));
  pls.init();
  // Value labels up to six digits long are written out ("0.002") rather
  // than scaled by a power of ten written over the panel's title.
  pls.syax(6, 0);
  pls.adv(0);
  pls.ssym(0, 0.6);

  pls.vpor(0, 1, 0, 1);
  pls.wind(0, 1, 0, 1);
  pls.col0(ink);
  pls.schr(0, title_text);
  double line = -1.2;
  for (const std::string &text : figure.title) {
    pls.mtex("t", line, 0.5, 0.5, plot_text(text).c_str());
    line -= 1.75;
  }
  pls.schr(0, small_text);
  for (size_t i = 0; i < figure.panels.size(); ++i) {
    draw_panel(pls, figure.panels[i], figure, panel_frame(i));
  }
  draw_pole_zero(pls, figure.pole_zero);
  draw_legend(pls, figure);
}

} // namespace

void draw_figure(const Figure &figure, const std::filesystem::path &path) {
  const std::optional<PlotFormat> format = plot_format(path);
  if (!format) {
    throw PlotError("a plot file ends in .svg or .png");
  }
  // The plotting library runs in the drawing process only: it ends the
  // process when memory runs out.
  write_plot_file(path, *format, [&](const std::filesystem::path &temporary) {
    draw_page(figure, device_for(path), temporary);
  });
}
