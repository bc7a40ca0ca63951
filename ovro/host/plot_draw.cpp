// Draws a figure with PLplot: its svg device for SVG files and the cairo
// driver's pngcairo device for PNG, one page of six framed panels.
#include "plot_draw.h"

#include <plplot.h>
#include <plstream.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Colour map 0 as the figure uses it.
enum Colour : PLINT { background, ink, curve, note, grid };

// Stems of longer responses get no markers, which would merge into a bar.
constexpr size_t most_markers = 128;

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

// Opening the file first gives a clear reason when it cannot be written,
// where the plotting library would end the process.
void check_writable(const std::filesystem::path &path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw PlotError(std::make_error_code(std::errc::is_a_directory).message());
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    throw PlotError(std::generic_category().message(errno));
  }
}

void check_written(const std::filesystem::path &path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0) {
    throw PlotError("the plotting library wrote nothing");
  }
}

// PLplot reads '#' as the start of an escape sequence; "##" is a '#'.
std::string plot_text(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    escaped += c == '#' ? std::string("##") : std::string(1, c);
  }
  return escaped;
}

void draw_axes(plstream &pls, const Panel &panel, const Figure &figure) {
  const bool log_axis = panel.axis == PanelAxis::frequency && figure.log_frequency;
  pls.col0(grid);
  pls.width(0.5);
  pls.box(log_axis ? "gl" : "g", 0, 0, "g", 0, 0);
  pls.col0(ink);
  pls.width(1);
  pls.box(log_axis ? "bcnstl" : "bcnst", 0, 0, "bcnstv", 0, 0);
  const std::string &x_label =
      panel.axis == PanelAxis::frequency ? figure.x_label_frequency : figure.x_label_samples;
  pls.mtex("b", 2.8, 0.5, 0.5, plot_text(x_label).c_str());
  pls.mtex("l", 6.0, 0.5, 0.5, plot_text(panel.y_label).c_str());
  pls.mtex("t", 0.8, 0, 0, plot_text(panel.title).c_str());
  // Notes go inside the frame, from its top right corner down.
  pls.col0(note);
  double line = -1.4;
  for (const std::string &text : panel.notes) {
    pls.mtex("t", line, 0.985, 1, plot_text(text).c_str());
    line -= 1.4;
  }
}

void draw_curve(plstream &pls, const Panel &panel) {
  pls.col0(curve);
  pls.width(1.5);
  for (const CurvePiece &piece : panel.pieces) {
    if (piece.x.size() == 1) {
      pls.poin(1, piece.x.data(), piece.y.data(), 17);
    } else {
      pls.line(static_cast<PLINT>(piece.x.size()), piece.x.data(), piece.y.data());
    }
  }
}

void draw_stems(plstream &pls, const Panel &panel) {
  pls.col0(ink);
  pls.width(0.5);
  pls.join(panel.x_range.low, 0, panel.x_range.high, 0);
  size_t count = 0;
  for (const CurvePiece &piece : panel.pieces) {
    count += piece.x.size();
  }
  const bool markers = count <= most_markers;
  pls.col0(curve);
  pls.width(markers ? 1 : 0.5);
  for (const CurvePiece &piece : panel.pieces) {
    for (size_t i = 0; i < piece.x.size(); ++i) {
      pls.join(piece.x[i], 0, piece.x[i], piece.y[i]);
    }
  }
  if (markers) {
    for (const CurvePiece &piece : panel.pieces) {
      pls.poin(static_cast<PLINT>(piece.x.size()), piece.x.data(), piece.y.data(), 4);
    }
  }
}

void draw_page(const Figure &figure, const std::string &device, const std::filesystem::path &path) {
  // The stream ends, and its file is complete, when it goes out of scope.
  plstream pls;
  pls.sdev(device.c_str());
  pls.sfnam(path.string().c_str());
  pls.spage(0, 0, figure_width, figure_height, 0, 0);
  const std::vector<PLINT> red{255, 0, 31, 190, 205};
  const std::vector<PLINT> green{255, 0, 119, 30, 205};
  const std::vector<PLINT> blue{255, 0, 180, 30, 205};
  pls.scmap0(red.data(), green.data(), blue.data(), static_cast<PLINT>(red.size()));
  pls.init();
  pls.adv(0);
  pls.schr(0, 0.62);
  pls.ssym(0, 0.6);

  pls.vpor(0, 1, 0, 1);
  pls.wind(0, 1, 0, 1);
  pls.col0(ink);
  pls.schr(0, 0.9);
  pls.mtex("t", -1.6, 0.5, 0.5, plot_text(figure.title).c_str());
  pls.schr(0, 0.62);

  for (size_t i = 0; i < figure.panels.size(); ++i) {
    const Panel &panel = figure.panels[i];
    const PanelFrame frame = panel_frame(i);
    pls.vpor(frame.left, frame.right, frame.bottom, frame.top);
    pls.wind(panel.x_range.low, panel.x_range.high, panel.y_range.low, panel.y_range.high);
    draw_axes(pls, panel, figure);
    if (panel.axis == PanelAxis::frequency) {
      draw_curve(pls, panel);
    } else {
      draw_stems(pls, panel);
    }
  }
}

} // namespace

void draw_figure(const Figure &figure, const std::filesystem::path &path) {
  const std::string device = device_for(path);
  check_writable(path);
  draw_page(figure, device, path);
  check_written(path);
}
