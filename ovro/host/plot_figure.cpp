// Works out a box's figure from the lists it sent: the points of each panel,
// the values that cannot be drawn, the axis ranges and the notes.
#include "plot_figure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

namespace {

// Turns the lists recorded for a box into a figure of plain numbers and texts, ready to be drawn.
// make_figure finds the newest message among the outlets and has make_panel build a panel for each
// outlet. There each value passes through drawn_value, which either gives a height or counts why
// there is none, and the gaps split the curve into pieces. The axis ranges and notes follow from
// those pieces and counts. Separate helpers choose the file format, the place of a panel on the
// page and the file names.
struct PanelDefinition {
  std::string_view title;
  std::string_view y_label;
  PanelAxis axis;
};

// Outlets 0 to 5 of a filter analysis, left to right.
constexpr std::array<PanelDefinition, 6> panel_definitions{{
    {"magnitude response", "", PanelAxis::frequency},
    {"phase response (unwrapped)", "phase (rad)", PanelAxis::frequency},
    {"phase delay", "phase delay (samples)", PanelAxis::frequency},
    {"group delay", "group delay (samples)", PanelAxis::frequency},
    {"impulse response", "amplitude", PanelAxis::sample_index},
    {"step response", "amplitude", PanelAxis::sample_index},
}};

// Beyond this the plotting library no longer finds axis ticks; such values
// are left out like infinities.
constexpr double largest_drawn = 1e300;

// Why values of a list are not drawn, counted.
struct LeftOut {
  int64_t nan = 0;
  int64_t positive_infinity = 0;
  int64_t negative_infinity = 0;
  int64_t too_large = 0;
  int64_t not_number = 0;
  int64_t zero_magnitude = 0;     // -inf dB
  int64_t negative_magnitude = 0; // no dB value
};

// Two NaN and one negative infinity give "left out: 2 NaN, 1 -inf"; with all counts zero the text
// is empty, and make_panel then adds no note.
std::string left_out_note(const LeftOut &left_out) {
  const std::array<std::pair<int64_t, std::string_view>, 7> kinds{{
      {left_out.nan, "NaN"},
      {left_out.positive_infinity, "inf"},
      {left_out.negative_infinity, "-inf"},
      {left_out.too_large, "beyond 1e300"},
      {left_out.not_number, "not a number"},
      {left_out.zero_magnitude, "zero (-inf dB)"},
      {left_out.negative_magnitude, "negative (no dB)"},
  }};
  std::string note;
  for (const auto &[count, name] : kinds) {
    if (count > 0) {
      note +=
          (note.empty() ? "left out: " : ", ") + std::to_string(count) + " " + std::string(name);
    }
  }
  return note;
}

// The value as drawn, or nothing with the reason counted.
std::optional<double> drawn_value(const Value &value, bool decibels, LeftOut &left_out) {
  double y = 0;
  if (const auto *number = std::get_if<int64_t>(&value)) {
    y = static_cast<double>(*number);
  } else if (const auto *number = std::get_if<double>(&value)) {
    y = *number;
  } else {
    ++left_out.not_number;
    return std::nullopt;
  }
  // NaN has to go first: it fails every comparison below and would come out as a height to draw.
  if (std::isnan(y)) {
    ++left_out.nan;
    return std::nullopt;
  }
  if (std::isinf(y)) {
    ++(y > 0 ? left_out.positive_infinity : left_out.negative_infinity);
    return std::nullopt;
  }
  if (decibels) {
    // Must precede the logarithm, which has no finite result here. Negative infinity was already
    // counted above, so it does not count as a negative magnitude.
    if (y <= 0) {
      ++(y == 0 ? left_out.zero_magnitude : left_out.negative_magnitude);
      return std::nullopt;
    }
    // A ratio of 0.5 becomes about -6.02 dB. The size limit below applies to this converted value,
    // so a ratio of 1e305 is still drawn, at 6100 dB.
    y = 20 * std::log10(y);
  }
  if (std::abs(y) > largest_drawn) {
    ++left_out.too_large;
    return std::nullopt;
  }
  return y;
}

// Frequency point i of n, as the analysis samples it: f_i = i / (2n).
double frequency(size_t i, size_t n) {
  // With n = 4 the points are 0, 0.125, 0.25 and 0.375; 0.5 itself is not reached.
  return static_cast<double>(i) * (1.0 / static_cast<double>(n)) * 0.5;
}

AxisRange frequency_range(size_t n, bool log_frequency) {
  if (!log_frequency) {
    return {0, 0.5};
  }
  // The axis starts at point 1, as point 0 has no logarithm. Taking n as at least 2 avoids a
  // division by zero for an empty list and a range of no width for a single value, where point 1
  // would be 0.5.
  return {std::log10(frequency(1, std::max<size_t>(n, 2))), std::log10(0.5)};
}

AxisRange sample_range(size_t n) {
  // The test keeps the unsigned n - 1 from wrapping round on an empty list. For n = 101 the range
  // is -2 to 102; for n = 1 it is -0.5 to 0.5.
  const double last = n > 0 ? static_cast<double>(n - 1) : 0;
  const double margin = std::max(0.5, 0.02 * last);
  return {-margin, last + margin};
}

// The drawn values with a margin; at least 1% of their size wide, so that
// rounding noise on a constant shows as the constant. Stems also show 0.
AxisRange value_range(const std::vector<CurvePiece> &pieces, bool include_zero) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const CurvePiece &piece : pieces) {
    for (double y : piece.y) {
      low = std::min(low, y);
      high = std::max(high, y);
    }
  }
  // Still true only when there was no value to draw, since the search starts from inverted
  // infinities.
  if (low > high) {
    return {-1, 1};
  }
  if (include_zero) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
  }
  const double middle = low / 2 + high / 2;
  // Values from 0 to 10 give middle 5 and half 5.25, so -0.25 to 10.25. A constant 2 has no spread
  // and gets 1.98 to 2.02 from the second term.
  double half = std::max((high / 2 - low / 2) * 1.05, 0.01 * std::abs(middle));
  // Values that are all 0 leave both terms at 0, and the axis would have no width.
  if (half == 0) {
    half = 1;
  }
  return {middle - half, middle + half};
}

Panel make_panel(size_t index, const OutletRecord &outlet, int64_t newest_sequence,
                 const PlotOptions &options) {
  const PanelDefinition &definition = panel_definitions[index];
  const bool decibels = index == 0 && !options.linear_magnitude;
  Panel panel;
  panel.outlet = static_cast<int64_t>(index);
  panel.title = std::string(definition.title);
  panel.y_label = index != 0                 ? std::string(definition.y_label)
                  : options.linear_magnitude ? "magnitude (linear ratio)"
                                             : "magnitude (dB)";
  panel.axis = definition.axis;
  const bool is_frequency = panel.axis == PanelAxis::frequency;
  const std::vector<Value> none;
  const std::vector<Value> &values = outlet.sent ? outlet.sent->values : none;
  panel.has_list = outlet.sent.has_value();
  // Taken from the length of the whole list, so values left out do not shift or shrink the axis.
  panel.x_range = is_frequency ? frequency_range(values.size(), options.log_frequency)
                               : sample_range(values.size());

  LeftOut left_out;
  CurvePiece piece;
  const auto end_piece = [&] {
    // Neighbouring gaps, or a gap at either end of the list, add no empty piece.
    if (!piece.x.empty()) {
      panel.pieces.push_back(std::move(piece));
      piece = CurvePiece{};
    }
  };
  for (size_t i = 0; i < values.size(); ++i) {
    // f = 0 has no place on a log axis.
    if (is_frequency && options.log_frequency && i == 0) {
      // Skipped before drawn_value sees it, so a NaN or zero at this point is not counted in the
      // note.
      continue;
    }
    const std::optional<double> y = drawn_value(values[i], decibels, left_out);
    if (!y) {
      // A gap ends the piece, so no line is drawn across it: 1, 2, NaN, 4 gives a piece of two
      // points and a piece of one.
      end_piece();
      continue;
    }
    const double x = !is_frequency           ? static_cast<double>(i)
                     : options.log_frequency ? std::log10(frequency(i, values.size()))
                                             : frequency(i, values.size());
    piece.x.push_back(x);
    piece.y.push_back(*y);
  }
  end_piece();
  panel.y_range = value_range(panel.pieces, !is_frequency);

  if (!outlet.connected) {
    panel.notes.push_back("outlet " + std::to_string(index) + " not connected");
  }
  if (!panel.has_list) {
    panel.notes.push_back("no list sent");
  } else if (values.empty()) {
    // This outlet's list is older than the message in the figure's title, so the panel names the
    // message it came from.
    panel.notes.push_back("empty list");
  } else if (outlet.sent->sequence != newest_sequence) {
    panel.notes.push_back("from line " + std::to_string(outlet.sent->line) + ": " +
                          outlet.sent->message);
  }
  if (const std::string note = left_out_note(left_out); !note.empty()) {
    panel.notes.push_back(note);
  }
  return panel;
}

// Letters, digits, '.', '_' and '-' stay; everything else becomes '_'.
std::string file_name_part(const std::string &name) {
  // Works byte by byte, so a character of several bytes becomes as many underscores; "a b/c"
  // becomes "a_b_c".
  std::string part = name;
  for (char &c : part) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    c = kept ? c : '_';
  }
  return part;
}

} // namespace

std::optional<PlotFormat> plot_format(const std::filesystem::path &path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".svg") {
    return PlotFormat::svg;
  }
  if (extension == ".png") {
    return PlotFormat::png;
  }
  return std::nullopt;
}

// Panels fill the page row by row in two columns, in fractions of the page with y growing upwards.
// Index 3 is column 1, row 1: left 0.5875, right 0.975, bottom about 0.378, top about 0.592.
PanelFrame panel_frame(size_t index) {
  // Room on the left for the value labels, between the columns for the
  // right column's labels, between the rows for an axis label and a panel
  // title.
  constexpr double left_margin = 0.09;
  constexpr double column_gap = 0.11;
  constexpr double right_margin = 0.025;
  constexpr double top = 0.905;
  constexpr double bottom_margin = 0.065;
  constexpr double row_gap = 0.1;
  constexpr double width = (1 - left_margin - column_gap - right_margin) / 2;
  constexpr double height = (top - bottom_margin - 2 * row_gap) / 3;
  const auto column = static_cast<double>(index % 2);
  const auto row = static_cast<double>(index / 2);
  const double left = left_margin + column * (width + column_gap);
  const double panel_top = top - row * (height + row_gap);
  return {left, left + width, panel_top - height, panel_top};
}

bool has_figure(const BoxRecord &box) { return box.outlets.size() == panel_definitions.size(); }

// Expects a box that passes has_figure; the checked access to the outlets throws if there are
// fewer than panels.
Figure make_figure(const BoxRecord &box, const PlotOptions &options) {
  const SentList *newest = nullptr;
  for (const OutletRecord &outlet : box.outlets) {
    if (outlet.sent && (newest == nullptr || outlet.sent->sequence > newest->sequence)) {
      newest = &*outlet.sent;
    }
  }
  Figure figure;
  figure.title = "box " + box.name + " (" + box.class_name +
                 "): " + (newest != nullptr ? newest->message : "no list sent");
  figure.log_frequency = options.log_frequency;
  figure.x_label_frequency = options.log_frequency ? "normalised frequency (cycles/sample, log)"
                                                   : "normalised frequency (cycles/sample)";
  figure.x_label_samples = "sample index n";
  // The 0 is never compared with a list's number: it is used only when no outlet has a list.
  const int64_t newest_sequence = newest != nullptr ? newest->sequence : 0;
  for (size_t i = 0; i < figure.panels.size(); ++i) {
    figure.panels[i] = make_panel(i, box.outlets.at(i), newest_sequence, options);
  }
  return figure;
}

std::vector<std::filesystem::path> figure_paths(const std::filesystem::path &path,
                                                const std::vector<std::string> &box_names) {
  // A single box gets the path exactly as given, without its name added.
  if (box_names.size() == 1) {
    return {path};
  }
  std::vector<std::filesystem::path> paths;
  std::set<std::filesystem::path> taken;
  for (size_t i = 0; i < box_names.size(); ++i) {
    std::string stem = path.stem().string() + "-" + file_name_part(box_names[i]);
    const auto file = [&] { return path.parent_path() / (stem + path.extension().string()); };
    // Different names can become the same part: for out.svg, boxes "a b" and "a_b" give
    // out-a_b.svg and out-a_b-2.svg. The lambda reads stem afresh on each call, so the loop tests
    // the lengthened name.
    while (taken.contains(file())) {
      stem += '-';
      stem += std::to_string(i + 1);
    }
    taken.insert(file());
    paths.push_back(file());
  }
  return paths;
}
