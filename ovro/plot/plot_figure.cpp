// Works out a figure from the lists that boxes sent: the points of each
// panel, the values that cannot be drawn, the axis ranges, the ticks and the
// notes; the pole-zero panel comes from plot_pole_zero.
#include "plot_figure.h"

#include "format.h"
#include "plot_notes.h"
#include "plot_pole_zero.h"
#include "plot_settling.h"
#include "plot_text.h"
#include "plot_ticks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <set>
#include <string_view>

namespace {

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

// Lines of the title, and of each note or legend entry.
constexpr size_t title_lines = 2;
constexpr size_t note_lines = 2;
// Lines of the reason in an empty pole-zero panel.
constexpr size_t reason_lines = 6;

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
  if (std::isnan(y)) {
    ++left_out.nan;
    return std::nullopt;
  }
  if (std::isinf(y)) {
    ++(y > 0 ? left_out.positive_infinity : left_out.negative_infinity);
    return std::nullopt;
  }
  if (decibels) {
    if (y <= 0) {
      ++(y == 0 ? left_out.zero_magnitude : left_out.negative_magnitude);
      return std::nullopt;
    }
    y = 20 * std::log10(y);
  }
  if (std::abs(y) > largest_drawn) {
    ++left_out.too_large;
    return std::nullopt;
  }
  return y;
}

// Frequency point i of n, as the analysis samples it: f_i = i / (2n) cycles
// per sample, times the sample rate when there is one.
double frequency(size_t i, size_t n, const PlotOptions &options) {
  const double cycles = static_cast<double>(i) * (1.0 / static_cast<double>(n)) * 0.5;
  return options.sample_rate > 0 ? cycles * options.sample_rate : cycles;
}

// The drawn values with a margin; at least 1% of their size wide, so that
// rounding noise on a constant shows as the constant. Stems also show 0.
AxisRange value_range(const std::vector<Curve> &curves, bool include_zero) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const Curve &curve : curves) {
    for (const CurvePiece &piece : curve.pieces) {
      for (double y : piece.y) {
        low = std::min(low, y);
        high = std::max(high, y);
      }
    }
  }
  if (low > high) {
    return {-1, 1};
  }
  if (include_zero) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
  }
  const double middle = low / 2 + high / 2;
  double half = std::max((high / 2 - low / 2) * 1.05, 0.01 * std::abs(middle));
  if (half == 0) {
    half = 1;
  }
  return {middle - half, middle + half};
}

// The range grown so that its old ends lie the fraction of the new width
// inside it: room for the markers drawn at the outermost points.
AxisRange with_room(AxisRange range, double fraction) {
  const double grow = (range.high - range.low) * fraction / (1 - 2 * fraction);
  return {range.low - grow, range.high + grow};
}

// The box's newest list, whose message the figure names.
const SentList *newest_list(const BoxRecord &box) {
  const SentList *newest = nullptr;
  for (const OutletRecord &outlet : box.outlets) {
    if (outlet.sent && (newest == nullptr || outlet.sent->sequence > newest->sequence)) {
      newest = &*outlet.sent;
    }
  }
  return newest;
}

// What a panel or the title says about one box: in an overlay, the box
// name goes first.
struct SeriesContext {
  size_t index = 0;
  const BoxRecord *box = nullptr;
  const SentList *newest = nullptr;
  std::string prefix; // "f: " in an overlay, "" otherwise
};

// The pieces of a list as drawn, with what was left out counted: the
// points whose frequency or sample index lies in the window, the values
// times the scale.
std::vector<CurvePiece> list_pieces(const std::vector<Value> &values, bool is_frequency,
                                    bool decibels, double scale, const PlotOptions &options,
                                    AxisRange window, LeftOut &left_out) {
  std::vector<CurvePiece> pieces;
  CurvePiece piece;
  const auto end_piece = [&] {
    if (!piece.x.empty()) {
      pieces.push_back(std::move(piece));
      piece = CurvePiece{};
    }
  };
  const double slack = 1e-9 * (window.high - window.low);
  for (size_t i = 0; i < values.size(); ++i) {
    // f = 0 has no place on a log axis.
    if (is_frequency && options.log_frequency && i == 0) {
      continue;
    }
    const double f = is_frequency ? frequency(i, values.size(), options) : static_cast<double>(i);
    if (f < window.low - slack || f > window.high + slack) {
      continue;
    }
    const std::optional<double> y = drawn_value(values[i], decibels, left_out);
    if (!y) {
      end_piece();
      continue;
    }
    const double x = !is_frequency           ? static_cast<double>(i)
                     : options.log_frequency ? std::log10(f)
                                             : f;
    piece.x.push_back(x);
    piece.y.push_back(*y * scale);
  }
  end_piece();
  return pieces;
}

// A list's values as numbers; what is not one is NaN.
std::vector<double> list_numbers(const std::vector<Value> &values) {
  std::vector<double> numbers;
  for (const Value &value : values) {
    const auto *integer = std::get_if<int64_t>(&value);
    const auto *real = std::get_if<double>(&value);
    numbers.push_back(integer != nullptr ? static_cast<double>(*integer)
                      : real != nullptr  ? *real
                                         : std::numeric_limits<double>::quiet_NaN());
  }
  return numbers;
}

// The samples that the time panels draw: --time-range, or by default up to
// where the longest-living response of the boxes has settled.
AxisRange sample_window(size_t index, const std::vector<SeriesContext> &series,
                        const PlotOptions &options) {
  if (options.time_range) {
    return {static_cast<double>(options.time_range->first),
            static_cast<double>(options.time_range->last)};
  }
  size_t length = 0;
  for (const SeriesContext &context : series) {
    const OutletRecord &outlet = context.box->outlets.at(index);
    if (outlet.sent) {
      length = std::max(length, settled_length(list_numbers(outlet.sent->values)));
    }
  }
  return {0, static_cast<double>(std::max<size_t>(length, 1) - 1)};
}

// The frequencies that the frequency panels draw: --freq-range, or all.
AxisRange frequency_window(const PlotOptions &options) {
  if (options.frequency_range) {
    return *options.frequency_range;
  }
  return {0, options.sample_rate > 0 ? options.sample_rate / 2 : 0.5};
}

// How many of a time list's samples the window leaves out ("omitted"),
// said in the panel: by default, samples after the responses have settled.
std::string samples_not_drawn(size_t count, const PlotOptions &options) {
  return std::to_string(count) + (options.time_range ? "" : " settled") +
         (count == 1 ? " sample" : " samples") + " omitted";
}

// The pieces with every point below the floor left out; where a curve
// crosses the floor it ends, or starts, at the crossing. Counts the points
// left out.
std::vector<CurvePiece> cut_below(const std::vector<CurvePiece> &pieces, double floor,
                                  int64_t &below) {
  std::vector<CurvePiece> cut;
  for (const CurvePiece &piece : pieces) {
    CurvePiece kept;
    const auto crossing = [&](size_t a, size_t b) {
      const double t = (floor - piece.y[a]) / (piece.y[b] - piece.y[a]);
      kept.x.push_back(piece.x[a] + t * (piece.x[b] - piece.x[a]));
      kept.y.push_back(floor);
    };
    for (size_t i = 0; i < piece.x.size(); ++i) {
      const bool previous_below = i > 0 && piece.y[i - 1] < floor;
      if (piece.y[i] >= floor) {
        if (previous_below) {
          crossing(i - 1, i);
        }
        kept.x.push_back(piece.x[i]);
        kept.y.push_back(piece.y[i]);
        continue;
      }
      ++below;
      if (i > 0 && !previous_below) {
        crossing(i - 1, i);
      }
      if (!kept.x.empty()) {
        cut.push_back(std::move(kept));
        kept = CurvePiece{};
      }
    }
    if (!kept.x.empty()) {
      cut.push_back(std::move(kept));
    }
  }
  return cut;
}

// The magnitude in dB shows the decibel range below its highest point; the
// points below are cut away and counted in each box's note.
void limit_decibels(Panel &panel, const std::vector<SeriesContext> &series, double range) {
  double highest = -std::numeric_limits<double>::infinity();
  double lowest = std::numeric_limits<double>::infinity();
  for (const Curve &curve : panel.curves) {
    for (const CurvePiece &piece : curve.pieces) {
      for (double y : piece.y) {
        highest = std::max(highest, y);
        lowest = std::min(lowest, y);
      }
    }
  }
  const double floor = highest - range;
  if (!(lowest < floor)) {
    return;
  }
  for (Curve &curve : panel.curves) {
    int64_t below = 0;
    curve.pieces = cut_below(curve.pieces, floor, below);
    if (below > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%.4g", floor);
      panel.notes.push_back(series[curve.series].prefix + std::to_string(below) +
                            (below == 1 ? " point" : " points") + " below " + text + " dB");
    }
  }
}

Panel make_panel(size_t index, const std::vector<SeriesContext> &series,
                 const PlotOptions &options) {
  const PanelDefinition &definition = panel_definitions[index];
  const bool decibels = index == 0 && !options.linear_magnitude;
  Panel panel;
  panel.outlet = static_cast<int64_t>(index);
  panel.title = std::string(definition.title);
  panel.y_label = index == 1 && options.degrees ? "phase (degrees)"
                  : index != 0                  ? std::string(definition.y_label)
                  : options.linear_magnitude    ? "magnitude (linear ratio)"
                                                : "magnitude (dB)";
  panel.axis = definition.axis;
  if ((index == 2 || index == 3) && options.sample_rate > 0) {
    panel.right_scale = 1000 / options.sample_rate;
    panel.title += ", in ms on the right";
  }
  const bool is_frequency = panel.axis == PanelAxis::frequency;

  const bool degrees = index == 1 && options.degrees;
  const double scale = degrees ? 180 / std::numbers::pi : 1;
  const AxisRange window =
      is_frequency ? frequency_window(options) : sample_window(index, series, options);
  size_t longest = 0;
  std::vector<std::string> empty_reasons;
  for (const SeriesContext &context : series) {
    const OutletRecord &outlet = context.box->outlets.at(index);
    const std::vector<Value> none;
    const std::vector<Value> &values = outlet.sent ? outlet.sent->values : none;
    longest = std::max(longest, values.size());
    LeftOut left_out;
    size_t shown = values.size();
    if (!is_frequency) {
      const auto first = static_cast<size_t>(window.low);
      const auto last = static_cast<size_t>(window.high);
      shown = first >= values.size() ? 0 : std::min(last + 1, values.size()) - first;
    }
    Curve curve{context.index,
                !is_frequency && shown <= most_stems && series.size() <= most_stem_boxes
                    ? CurveStyle::stems
                    : CurveStyle::line,
                list_pieces(values, is_frequency, decibels, scale, options, window, left_out)};
    if (!outlet.connected) {
      panel.notes.push_back(context.prefix + "outlet " + std::to_string(index) + " not connected");
    }
    if (!outlet.sent) {
      empty_reasons.push_back(context.prefix + "no list sent");
    } else if (values.empty()) {
      empty_reasons.push_back(context.prefix + "empty list");
    } else if (outlet.sent->sequence != context.newest->sequence) {
      panel.notes.push_back(context.prefix + "from line " + std::to_string(outlet.sent->line) +
                            ": " + outlet.sent->message);
    }
    if (shown < values.size()) {
      panel.notes.push_back(context.prefix + samples_not_drawn(values.size() - shown, options));
    }
    if (const std::string note = left_out_note(left_out); !note.empty()) {
      panel.notes.push_back(context.prefix + note);
    }
    if (!curve.pieces.empty()) {
      panel.curves.push_back(std::move(curve));
    }
  }

  const PanelFrame frame = panel_frame(index);
  const bool stems = std::any_of(panel.curves.begin(), panel.curves.end(), [](const Curve &curve) {
    return curve.style == CurveStyle::stems;
  });
  if (is_frequency) {
    const double characters = (frame.right - frame.left) / tick_character_width;
    if (options.log_frequency) {
      // The lowest frequency drawn is f_1 of the longest list, or the
      // range's start.
      // A range below f_1 starts a decade below its top.
      double lowest =
          window.low > 0 ? window.low : frequency(1, std::max<size_t>(longest, 2), options);
      if (lowest >= window.high) {
        lowest = window.high / 10;
      }
      panel.x_range = {std::log10(options.frequency_range ? lowest : log_axis_start(lowest)),
                       std::log10(window.high)};
      panel.x_ticks = log_ticks(panel.x_range, options.sample_rate > 0, characters);
    } else {
      panel.x_range = window;
      panel.x_ticks = linear_ticks(panel.x_range, options.sample_rate > 0, characters);
    }
  } else {
    const double span = window.high - window.low;
    const double margin = std::max(0.5, 0.02 * span);
    panel.x_range = {window.low - margin, window.high + margin};
    if (stems) {
      panel.marker_width = stem_marker_width / (frame.right - frame.left);
      panel.marker_height = stem_marker_height / (frame.top - frame.bottom);
      panel.x_range = with_room(panel.x_range, panel.marker_width);
    }
  }
  if (decibels) {
    limit_decibels(panel, series, options.decibel_range);
  }
  panel.y_range = value_range(panel.curves, !is_frequency);
  if (stems) {
    panel.y_range = with_room(panel.y_range, panel.marker_height);
  }
  if (panel.curves.empty()) {
    panel.empty =
        empty_reasons.empty() ? std::vector<std::string>{"nothing to draw"} : empty_reasons;
    panel.empty.insert(panel.empty.begin(), "empty panel");
  } else {
    panel.notes.insert(panel.notes.end(), empty_reasons.begin(), empty_reasons.end());
  }
  return panel;
}

// At most `most` lines: when there are more, the last one kept says how
// many are left out.
void limit_lines(std::vector<std::string> &lines, size_t most) {
  if (lines.size() <= most || most == 0) {
    lines.resize(std::min(lines.size(), most));
    return;
  }
  const size_t left_out = lines.size() - most + 1;
  lines.resize(most - 1);
  lines.push_back("... (" + std::to_string(left_out) + " more lines)");
}

// How many lines of notes the frame holds.
size_t lines_in(const PanelFrame &frame) {
  return static_cast<size_t>((frame.top - frame.bottom) / note_line_height);
}

// Each note in at most `lines` lines of the frame's width, and all of them
// in at most `most` lines.
void fit_notes(std::vector<std::string> &notes, const PanelFrame &frame, size_t most,
               size_t lines = note_lines) {
  const auto width = static_cast<size_t>((frame.right - frame.left) / note_character_width) - 2;
  std::vector<std::string> fitted;
  for (const std::string &note : notes) {
    for (std::string &line : fit_text(note, width, lines)) {
      fitted.push_back(std::move(line));
    }
  }
  limit_lines(fitted, most);
  notes = std::move(fitted);
}

// The legend below the pole-zero panel's notes, in the lines that remain:
// entries of two lines, or of one (cut short) when two do not fit, and as
// many entries as fit, the rest counted.
void fit_legend(Figure &figure, const std::vector<std::string> &entries, size_t width,
                size_t lines) {
  // An entry takes its lines and 0.3 of a line after it.
  const auto needed = [&](size_t entry_lines, size_t count) {
    double total = 0;
    for (size_t i = 0; i < count; ++i) {
      total += static_cast<double>(fit_text(entries[i], width, entry_lines).size()) + 0.3;
    }
    return total;
  };
  const auto room = static_cast<double>(lines);
  const size_t entry_lines = needed(note_lines, entries.size()) <= room ? note_lines : 1;
  size_t shown = entries.size();
  if (needed(entry_lines, shown) > room) {
    // As many as fit with the line that counts the others.
    while (shown > 0 && needed(entry_lines, shown) + 1 > room) {
      --shown;
    }
  }
  for (size_t i = 0; i < shown; ++i) {
    if (entry_lines > 1 || entries[i].size() <= width) {
      figure.series[i].legend = fit_text(entries[i], width, entry_lines);
    } else {
      // One line: the entry's start, cut.
      figure.series[i].legend = {entries[i].substr(0, width - 3) + "..."};
    }
  }
  figure.legend_left_out = entries.size() - shown;
}

// Letters, digits, '.', '_' and '-' stay; everything else becomes '_'.
std::string file_name_part(const std::string &name) {
  std::string part = name;
  for (char &c : part) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    c = kept ? c : '_';
  }
  return part;
}

std::string title_text(std::span<const BoxRecord *const> boxes,
                       const std::vector<SeriesContext> &series, const PlotOptions &options) {
  std::string title;
  if (boxes.size() == 1) {
    title = "box " + boxes[0]->name + " (" + boxes[0]->class_name + ")";
  } else {
    title = "boxes";
    const bool one_class = std::all_of(boxes.begin(), boxes.end(), [&](const BoxRecord *box) {
      return box->class_name == boxes[0]->class_name;
    });
    for (size_t i = 0; i < boxes.size(); ++i) {
      title += (i == 0 ? " " : ", ") + boxes[i]->name;
      if (!one_class) {
        title += " (" + boxes[i]->class_name + ")";
      }
    }
    if (one_class) {
      title += " (" + boxes[0]->class_name + ")";
    }
  }
  if (options.sample_rate > 0) {
    title += " at " + format_value(options.sample_rate) + " Hz";
  }
  if (boxes.size() == 1) {
    title += ": " + (series[0].newest != nullptr ? series[0].newest->message : "no list sent");
  }
  return title;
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

PanelFrame panel_frame(size_t index) {
  // The six list panels take the left three quarters of the page: room on
  // the left for the value labels, between the columns for the right
  // column's labels, between the rows for an axis label and a panel title.
  constexpr double left_margin = 0.07;
  constexpr double column_gap = 0.1;
  constexpr double lists_right = 0.74;
  constexpr double top = 0.905;
  constexpr double bottom_margin = 0.065;
  constexpr double row_gap = 0.1;
  constexpr double width = (lists_right - left_margin - column_gap) / 2;
  constexpr double height = (top - bottom_margin - 2 * row_gap) / 3;
  if (index == pole_zero_frame || index == zoom_frame) {
    // Square on the page, right of the lists; the zoomed view below it,
    // with room between for an axis label and a title.
    constexpr double left = 0.815;
    constexpr double right = 0.98;
    constexpr double side = (right - left) * figure_width / figure_height;
    const double shift = index == zoom_frame ? side + row_gap : 0;
    return {left, right, top - side - shift, top - shift};
  }
  const auto column = static_cast<double>(index % 2);
  const auto row = static_cast<double>(index / 2);
  const double left = left_margin + column * (width + column_gap);
  const double panel_top = top - row * (height + row_gap);
  return {left, left + width, panel_top - height, panel_top};
}

PanelFrame legend_frame(bool zoomed) {
  const PanelFrame above = panel_frame(zoomed ? zoom_frame : pole_zero_frame);
  constexpr double below_axis_label = 0.06;
  return {above.left - 0.03, above.right, 0.065, above.bottom - below_axis_label};
}

SeriesStyle series_style(size_t series) {
  return {series % series_colour_count, (series + series / series_colour_count) % series_dash_count,
          series % series_marker_count};
}

bool has_figure(const BoxRecord &box) { return box.outlets.size() == panel_definitions.size(); }

Figure make_figure(std::span<const BoxRecord *const> boxes, const PlotOptions &options) {
  Figure figure;
  figure.overlay = boxes.size() > 1;
  std::vector<SeriesContext> series;
  // The legend's colour sample takes about four characters.
  const auto legend_width =
      static_cast<size_t>((legend_frame().right - legend_frame().left) / note_character_width) - 5;
  std::vector<std::string> entries;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const SentList *newest = newest_list(*boxes[i]);
    series.push_back({i, boxes[i], newest, figure.overlay ? boxes[i]->name + ": " : ""});
    entries.push_back(boxes[i]->name + ": " +
                      (newest != nullptr ? newest->message : "no list sent"));
    figure.series.emplace_back();
  }
  const auto title_width = static_cast<size_t>(0.94 / title_character_width);
  figure.title = fit_text(title_text(boxes, series, options), title_width, title_lines);
  figure.log_frequency = options.log_frequency;
  const std::string unit =
      options.sample_rate > 0 ? "frequency (Hz" : "normalised frequency (cycles/sample";
  figure.x_label_frequency = unit + (options.log_frequency ? ", log)" : ")");
  figure.x_label_samples = "sample index n";
  for (size_t i = 0; i < figure.panels.size(); ++i) {
    Panel &panel = figure.panels[i];
    panel = make_panel(i, series, options);
    fit_notes(panel.notes, panel_frame(i), lines_in(panel_frame(i)) - 1);
    place_notes(panel, panel_frame(i), lines_above(i, figure.title.size()));
  }
  std::vector<PoleZeroSource> sources;
  for (const SeriesContext &context : series) {
    const OutletRecord &impulse = context.box->outlets.at(4);
    sources.push_back(
        {context.index, context.newest, context.prefix,
         impulse.sent ? std::optional(list_numbers(impulse.sent->values)) : std::nullopt});
  }
  figure.pole_zero = make_pole_zero(sources, figure.stability);
  const PanelFrame legend = legend_frame(figure.pole_zero.zoom.has_value());
  // In an overlay, the notes leave at least half the room to the legend.
  const size_t legend_lines = lines_in(legend);
  fit_notes(figure.pole_zero.notes, legend, figure.overlay ? legend_lines / 2 : legend_lines);
  fit_notes(figure.pole_zero.empty, panel_frame(pole_zero_frame), reason_lines, reason_lines);
  if (figure.overlay) {
    // Half a line parts the notes from the legend.
    fit_legend(figure, entries, legend_width, legend_lines - figure.pole_zero.notes.size() - 1);
  }
  return figure;
}

std::vector<std::filesystem::path> figure_paths(const std::filesystem::path &path,
                                                const std::vector<std::string> &box_names) {
  if (box_names.size() == 1) {
    return {path};
  }
  std::vector<std::filesystem::path> paths;
  std::set<std::filesystem::path> taken;
  for (size_t i = 0; i < box_names.size(); ++i) {
    std::string stem = path.stem().string() + "-" + file_name_part(box_names[i]);
    const auto file = [&] { return path.parent_path() / (stem + path.extension().string()); };
    while (taken.contains(file())) {
      stem += '-';
      stem += std::to_string(i + 1);
    }
    taken.insert(file());
    paths.push_back(file());
  }
  return paths;
}
