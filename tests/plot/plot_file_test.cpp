// ovro-host --plot end to end: the example scripts and the test filter are
// run against the sorvane module and the files are read back. An SVG must
// hold the six panels with their labels and one curve each, inside its
// frame; a PNG must have the page size and drawn curve pixels in every
// panel. Lists with NaN and infinities still plot; files that cannot be
// written are refused with a reason.
#include "drawn_text.h"
#include "plot_figure.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

// PLplot writes the curves in the colour of their box: the first box's
// blue, then an overlay's second box's orange.
const std::string curve_colour = "#1F77B4";
const std::string second_curve_colour = "#FF7F0E";

struct HostRun {
  std::string out;
  std::string err;
  int status = -1;
};

std::string read_text(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Built by appending: GCC 12 warns falsely on "literal" + std::string.
std::string quoted(const std::string &text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

struct Point {
  double x = 0;
  double y = 0;
};

// The SVG as PLplot's svg device writes it: polylines with a stroke and
// points in page units counted up from the bottom (one flip for the page),
// and texts whose characters are written as entities.
struct Svg {
  std::vector<std::vector<Point>> curves;        // polylines in the curve colour
  std::vector<std::vector<Point>> second_curves; // polylines in the second box's
  std::vector<std::string> texts;
};

std::string decode_entities(const std::string &text) {
  std::string plain;
  const std::regex entity("&#x([0-9a-fA-F]+);|<[^>]*>");
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), entity), end; it != end; ++it) {
    plain.append(last, text.cbegin() + it->position());
    if ((*it)[1].matched) {
      const unsigned long code = std::stoul((*it)[1].str(), nullptr, 16);
      plain += code < 0x80 ? std::string(1, static_cast<char>(code)) : std::string("?");
    }
    last = text.cbegin() + it->position() + it->length();
  }
  plain.append(last, text.cend());
  return plain;
}

Svg read_svg(const fs::path &path) {
  const std::string text = read_text(path);
  Svg svg;
  const std::regex polyline(R"re(<polyline[^>]*stroke="(#[0-9A-Fa-f]{6})"[^>]*points="([^"]*)")re");
  for (std::sregex_iterator it(text.begin(), text.end(), polyline), end; it != end; ++it) {
    const bool first = (*it)[1].str() == curve_colour;
    if (!first && (*it)[1].str() != second_curve_colour) {
      continue;
    }
    std::vector<Point> points;
    std::istringstream list((*it)[2].str());
    Point point;
    char comma = 0;
    while (list >> point.x >> comma >> point.y) {
      points.push_back(point);
    }
    EXPECT_TRUE(list.eof()) << "points that are no numbers: " << (*it)[2].str().substr(0, 200);
    (first ? svg.curves : svg.second_curves).push_back(points);
  }
  const std::regex element(R"(<text[^>]*>([\s\S]*?)</text>)");
  for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it) {
    svg.texts.push_back(decode_entities((*it)[1].str()));
  }
  return svg;
}

size_t count_of(const std::vector<std::string> &texts, const std::string &text) {
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

bool has_text_with(const std::vector<std::string> &texts, const std::string &part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string &text) { return text.find(part) != std::string::npos; });
}

// A panel's frame in page units.
struct Frame {
  double left, right, bottom, top;

  // PLplot rounds page positions to its own grid, a few hundredths of a
  // unit off the frame's exact edges.
  static constexpr double rounding = 0.05;

  bool holds(Point p) const {
    return p.x >= left - rounding && p.x <= right + rounding && p.y >= bottom - rounding &&
           p.y <= top + rounding;
  }
  // In the frame and a little away from its top and bottom lines, where a
  // value drawn out of range would end. (f = 0 lies on the left line.)
  bool holds_inside(Point p) const {
    return p.x >= left - rounding && p.x <= right + rounding && p.y > bottom + 0.5 &&
           p.y < top - 0.5;
  }
};

Frame frame_of(size_t panel) {
  const PanelFrame f = panel_frame(panel);
  return {f.left * figure_width, f.right * figure_width, f.bottom * figure_height,
          f.top * figure_height};
}

// The curve polylines whose first point lies in the panel's frame.
std::vector<std::vector<Point>> curves_in(const std::vector<std::vector<Point>> &curves,
                                          size_t panel) {
  std::vector<std::vector<Point>> found;
  for (const std::vector<Point> &curve : curves) {
    if (!curve.empty() && frame_of(panel).holds(curve.front())) {
      found.push_back(curve);
    }
  }
  return found;
}

// A frequency panel's curve: its polylines join end to start into one line;
// the count of its distinct points.
size_t joined_points(const std::vector<std::vector<Point>> &pieces) {
  size_t points = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_GE(pieces[i].size(), 2u);
    if (i == 0) {
      points += pieces[i].size();
      continue;
    }
    const Point end = pieces[i - 1].back();
    const Point start = pieces[i].front();
    EXPECT_TRUE(end.x == start.x && end.y == start.y) << "piece " << i << " does not join";
    points += pieces[i].size() - 1;
  }
  return points;
}

// A stem panel's stems: vertical two-point lines from one baseline.
size_t stems(const std::vector<std::vector<Point>> &lines) {
  for (const std::vector<Point> &line : lines) {
    EXPECT_EQ(line.size(), 2u);
    EXPECT_EQ(line.front().x, line.back().x);
    EXPECT_EQ(line.front().y, lines.front().front().y);
  }
  return lines.size();
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb; // rows from the top
};

Image read_png(const fs::path &path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (png_image_begin_read_from_file(&png, path.string().c_str()) == 0) {
    ADD_FAILURE() << "not a PNG: " << path << ": " << png.message;
    return image;
  }
  png.format = PNG_FORMAT_RGB;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "unreadable PNG: " << path << ": " << png.message;
    return image;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  return image;
}

// Pixels in the panel's frame, away from its lines, that are curve blue.
int64_t curve_pixels(const Image &image, size_t panel) {
  const Frame frame = frame_of(panel);
  int64_t count = 0;
  for (int y = static_cast<int>(image.height - frame.top) + 3;
       y < static_cast<int>(image.height - frame.bottom) - 3; ++y) {
    for (int x = static_cast<int>(frame.left) + 3; x < static_cast<int>(frame.right) - 3; ++x) {
      const unsigned char *pixel = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
      if (pixel[2] > pixel[0] + 60 && pixel[2] > 120) {
        ++count;
      }
    }
  }
  return count;
}

const std::vector<std::string> panel_titles{"magnitude response", "phase response (unwrapped)",
                                            "phase delay",        "group delay",
                                            "impulse response",   "step response"};
const std::vector<std::string> y_labels{"magnitude (dB)", "phase (rad)", "phase delay (samples)",
                                        "group delay (samples)", "amplitude"};

class PlotFile : public ::testing::Test {
protected:
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    work = fs::path(HOST_TEST_WORK_DIR) / name;
    fs::remove_all(work);
    fs::create_directories(work);
  }

  // Runs ovro-host in the test's folder with the sorvane module folder.
  HostRun run(const std::vector<std::string> &args,
              const std::string &modules = SORVANE_MODULE_DIR) const {
    // In a sanitizer build, the caches of the font and driver libraries
    // under PLplot are not leaks of ovro-host.
    std::string command = "cd ";
    command += quoted(work.string());
    command += " && ";
    command += shell_prefix;
    command += "LSAN_OPTIONS=suppressions=";
    command += quoted(PLOT_LEAK_SUPPRESSIONS);
    command += ' ';
    command += quoted(OVRO_HOST_PATH);
    command += " --modules ";
    command += quoted(modules);
    for (const std::string &arg : args) {
      command += ' ';
      command += quoted(arg);
    }
    command += " >out.txt 2>err.txt";
    HostRun result;
    const int status = std::system(command.c_str());
#ifdef _WIN32
    result.status = status;
#else
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.out = read_text(work / "out.txt");
    result.err = read_text(work / "err.txt");
    return result;
  }

  // Every panel titled and labelled, the axis labels on their panels; the
  // pole-zero panel has axes when it has roots to show.
  static void expect_labels(const Svg &svg, bool roots_shown = true) {
    for (const std::string &title : panel_titles) {
      EXPECT_EQ(count_of(svg.texts, title), 1u) << title;
    }
    for (const std::string &label : y_labels) {
      EXPECT_EQ(count_of(svg.texts, label), label == "amplitude" ? 2u : 1u) << label;
    }
    EXPECT_EQ(count_of(svg.texts, "normalised frequency (cycles/sample)"), 4u);
    EXPECT_EQ(count_of(svg.texts, "sample index n"), 2u);
    // Tick labels: 0 to 0.5 on each frequency axis at least.
    EXPECT_GE(count_of(svg.texts, "0.5"), 4u);
    EXPECT_EQ(count_of(svg.texts, "zeroes (o) and poles (x)"), 1u);
    EXPECT_EQ(count_of(svg.texts, "real part"), roots_shown ? 1u : 0u);
    EXPECT_EQ(count_of(svg.texts, "imaginary part"), roots_shown ? 1u : 0u);
  }

  // One curve of `points` points in each panel, every point inside its
  // frame: lines over frequency, and over the samples stems up to
  // most_stems and lines beyond. The marks of the pole-zero panel are in
  // its frame.
  static void expect_curves(const Svg &svg, size_t points) {
    size_t assigned = curves_in(svg.curves, pole_zero_frame).size();
    for (size_t panel = 0; panel < 6; ++panel) {
      SCOPED_TRACE(testing::Message() << "panel " << panel);
      const std::vector<std::vector<Point>> lines = curves_in(svg.curves, panel);
      assigned += lines.size();
      ASSERT_FALSE(lines.empty());
      const bool as_stems = panel >= 4 && points <= most_stems;
      EXPECT_EQ(as_stems ? stems(lines) : joined_points(lines), points);
      for (const std::vector<Point> &line : lines) {
        for (const Point &p : line) {
          EXPECT_TRUE(frame_of(panel).holds_inside(p)) << p.x << "," << p.y;
        }
      }
    }
    EXPECT_EQ(assigned, svg.curves.size()) << "curve lines outside every panel";
  }

  // The files of the test's folder other than the host's own output.
  std::vector<std::string> files_in(const fs::path &folder) const {
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "out.txt" && name != "err.txt") {
        names.push_back(name);
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path work;
  // Put before the host's command: a ulimit, say.
  std::string shell_prefix;
};

struct ExampleCase {
  const char *name;
  const char *script;
  const char *title;
  size_t points;
};

class PlotOfExample : public PlotFile, public ::testing::WithParamInterface<ExampleCase> {};

// With a dB range wide enough for the demo notch's -300 dB, every point of
// every list is drawn.
TEST_P(PlotOfExample, SvgHasSixLabelledPanelsWithOneCurveEach) {
  const ExampleCase &c = GetParam();
  const HostRun result =
      run({"--plot", "out.svg", "--db-range", "400", fs::path(EXAMPLES_DIR) / c.script});
  ASSERT_EQ(result.status, 0) << result.err;
  const Svg svg = read_svg(work / "out.svg");
  EXPECT_EQ(count_of(svg.texts, c.title), 1u);
  expect_labels(svg);
  expect_curves(svg, c.points);
  EXPECT_FALSE(has_text_with(svg.texts, "left out"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, PlotOfExample,
                         ::testing::Values(ExampleCase{"Demo", "demo.ovro",
                                                       "box f (sorvane): dictionary notch", 16},
                                           ExampleCase{"Dictionaries", "dictionaries.ovro",
                                                       "box d (sorvane): dictionary fewer", 8}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlotFile, DemoSaysWhichPanelsAreOlderAndUnconnected) {
  const HostRun result = run({"--plot", "out.svg", fs::path(EXAMPLES_DIR) / "demo.ovro"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Svg svg = read_svg(work / "out.svg");
  for (int outlet = 1; outlet <= 3; ++outlet) {
    const std::string note = std::string("outlet ") + std::to_string(outlet) + " not connected";
    EXPECT_EQ(count_of(svg.texts, note), 1u);
  }
  EXPECT_EQ(count_of(svg.texts, "from line 28: dictionary notch"), 3u);
  // The notch's one point at -300 dB lies below the top 150 dB.
  EXPECT_EQ(count_of(svg.texts, "1 point below -150 dB"), 1u);
  // The pole-zero panel marks the dictionary's two zeroes and two poles.
  EXPECT_FALSE(curves_in(svg.curves, pole_zero_frame).empty());
}

TEST_F(PlotFile, PngOfTheTestFilterHasThePageSizeAndACurveInEveryPanel) {
  const HostRun result =
      run({"--plot", "filter.png", "-e", "new f sorvane", "-e", "send f buttertest_double"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Image image = read_png(work / "filter.png");
  EXPECT_EQ(image.width, figure_width);
  EXPECT_EQ(image.height, figure_height);
  for (size_t panel = 0; panel < 6; ++panel) {
    EXPECT_GT(curve_pixels(image, panel), 200) << "panel " << panel;
  }
}

TEST_F(PlotFile, TestFilterSvgHasEveryPointOfItsLists) {
  const HostRun result = run({"--plot", "filter.svg", "--db-range", "1000", "--time-range", "0",
                              "511", "-e", "new f sorvane", "-e", "send f buttertest_double"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Svg svg = read_svg(work / "filter.svg");
  EXPECT_EQ(count_of(svg.texts, "box f (sorvane): buttertest_double"), 1u);
  expect_labels(svg, false);
  expect_curves(svg, 512);
  // The host never sees the built-in filter's coefficients, and says so.
  EXPECT_TRUE(has_text_with(svg.texts, "buttertest_double:"));
  EXPECT_TRUE(has_text_with(svg.texts, "the host does not see"));
}

TEST_F(PlotFile, OverlayDrawsEveryBoxIntoTheOneFile) {
  const HostRun result =
      run({"--plot", "out.svg", "--overlay", fs::path(EXAMPLES_DIR) / "plots" / "bandpass.ovro"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(work / "out-c.svg"));
  const Svg svg = read_svg(work / "out.svg");
  EXPECT_EQ(count_of(svg.texts, "boxes c, z (sorvane)"), 1u);
  EXPECT_TRUE(has_text_with(svg.texts, "bandpass_coefficients"));
  EXPECT_TRUE(has_text_with(svg.texts, "bandpass_zero_pole"));
  expect_labels(svg);
  for (size_t panel = 0; panel <= pole_zero_frame; ++panel) {
    EXPECT_FALSE(curves_in(svg.curves, panel).empty()) << "panel " << panel;
    EXPECT_FALSE(curves_in(svg.second_curves, panel).empty()) << "panel " << panel;
  }
}

// A dictionary that a draskel box registered shows its roots as one that
// dict read does; the design box itself has no analysis to plot.
TEST_F(PlotFile, DesignedFilterShowsItsRoots) {
  const HostRun result =
      run({"--plot", "out.svg", fs::path(EXAMPLES_DIR) / "design" / "bandpass.ovro"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find(R"(no plot of box "design" (draskel))"), std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(work / "out-design.svg"));
  const Svg svg = read_svg(work / "out.svg");
  EXPECT_TRUE(has_text_with(svg.texts, "dictionary bandpass"));
  EXPECT_FALSE(has_text_with(svg.texts, "no dictionary"));
  expect_labels(svg);
  EXPECT_FALSE(curves_in(svg.curves, pole_zero_frame).empty());
}

TEST_F(PlotFile, OverlayOfTwoDesignsMarksTheRootsOfBoth) {
  std::ofstream(work / "designs.ovro") << R"(new d1 draskel @name iir
new d2 draskel @name fir
new a sorvane
new b sorvane
connect d1 0 a
connect d2 0 b
send d1 chebyshev2 lowpass 4 40 0.3
send d2 fir lowpass 11 kaiser 6 0.3
)";
  const HostRun result = run({"--plot", "out.svg", "--overlay", "designs.ovro"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Svg svg = read_svg(work / "out.svg");
  EXPECT_FALSE(has_text_with(svg.texts, "no dictionary"));
  EXPECT_FALSE(curves_in(svg.curves, pole_zero_frame).empty());
  EXPECT_FALSE(curves_in(svg.second_curves, pole_zero_frame).empty());
}

// Legend and stem markers are none of the o and x of zeroes and poles; the
// second box's poles are x's in its colour, like the first box's.
TEST_F(PlotFile, OverlayMarksDifferFromZeroesAndPoles) {
  const HostRun result = run({"--plot", "out.svg", "--overlay", "--time-range", "0", "20",
                              fs::path(EXAMPLES_DIR) / "plots" / "bandpass.ovro"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string text = read_text(work / "out.svg");
  size_t legend_marks = 0;
  const PanelFrame legend = legend_frame();
  for (const DrawnText &drawn : drawn_texts(text)) {
    if (drawn.symbol == 0) {
      continue;
    }
    EXPECT_NE(drawn.symbol, U'\u25cb') << "a circle at " << drawn.left << "," << drawn.bottom;
    EXPECT_NE(drawn.symbol, U'\u00d7') << "an x at " << drawn.left << "," << drawn.bottom;
    legend_marks += drawn.left > legend.left * figure_width ? 1 : 0;
  }
  EXPECT_EQ(legend_marks, 2u);
  // Of the second box's marks in the pole-zero panel, the poles' strokes
  // run diagonally: none is level or upright.
  const Svg svg = read_svg(work / "out.svg");
  size_t strokes = 0;
  for (const std::vector<Point> &line : curves_in(svg.second_curves, pole_zero_frame)) {
    if (line.size() == 2) {
      ++strokes;
      EXPECT_NE(line[0].x, line[1].x);
      EXPECT_NE(line[0].y, line[1].y);
    }
  }
  // Eight poles, two strokes each.
  EXPECT_EQ(strokes, 16u);
}

TEST(SeriesStyle, The64FirstBoxesHaveTheirOwnColourAndDash) {
  std::set<std::pair<size_t, size_t>> pairs;
  for (size_t series = 0; series < 64; ++series) {
    const SeriesStyle style = series_style(series);
    EXPECT_LT(style.colour, series_colour_count);
    EXPECT_LT(style.dash, series_dash_count);
    EXPECT_LT(style.marker, series_marker_count);
    EXPECT_TRUE(pairs.emplace(style.colour, style.dash).second) << series;
  }
  // The first eight differ in both.
  for (size_t series = 0; series < 8; ++series) {
    EXPECT_EQ(series_style(series).colour, series);
    EXPECT_EQ(series_style(series).dash, series);
  }
}

TEST_F(PlotFile, SampleRateAndLogFrequencyLabelHertz) {
  const HostRun result =
      run({"--plot", "out.svg", "--samplerate", "48000", "--logfreq", "--time-range", "0", "2047",
           fs::path(EXAMPLES_DIR) / "plots" / "peaking_eq.ovro"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Svg svg = read_svg(work / "out.svg");
  EXPECT_TRUE(has_text_with(svg.texts, "box eq (sorvane) at 48000 Hz: list 1.04395"));
  EXPECT_EQ(count_of(svg.texts, "frequency (Hz, log)"), 4u);
  for (const char *label : {"20", "50", "100", "200", "1k", "2k", "5k", "10k", "20k"}) {
    EXPECT_EQ(count_of(svg.texts, label), 4u) << label;
  }
  // 2047 points above f = 0 in each frequency panel.
  for (size_t panel = 0; panel < 4; ++panel) {
    EXPECT_EQ(joined_points(curves_in(svg.curves, panel)), 2047u) << "panel " << panel;
  }
}

struct LayoutCase {
  const char *name;
  std::vector<std::string> args;
};

class PlotLayout : public PlotFile, public ::testing::WithParamInterface<LayoutCase> {};

// No drawn text touches another, and every one lies on the page: the boxes
// of the SVG's texts, measured with the font they are drawn in, keep a
// pixel apart.
TEST_P(PlotLayout, NoTextOverlapsAnotherAndNoMarkerIsCut) {
  std::vector<std::string> args{"--plot", "out.svg"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const HostRun result = run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<DrawnText> texts = drawn_texts(read_text(work / "out.svg"));
  ASSERT_FALSE(texts.empty());
  for (const auto &[a, b] : overlapping(texts, 1.0)) {
    ADD_FAILURE() << "\"" << texts[a].text << "\" at " << texts[a].left << "," << texts[a].bottom
                  << " overlaps \"" << texts[b].text << "\" at " << texts[b].left << ","
                  << texts[b].bottom;
  }
  // Markers lie whole inside a panel's frame or the legend's, never cut
  // by a frame's edge.
  std::vector<PanelFrame> frames{legend_frame(false), legend_frame(true)};
  for (size_t i = 0; i <= zoom_frame; ++i) {
    frames.push_back(panel_frame(i));
  }
  for (const DrawnText &text : texts) {
    EXPECT_TRUE(text.left >= 0 && text.right <= figure_width && text.bottom >= 0 &&
                text.top <= figure_height)
        << "\"" << text.text << "\" leaves the page";
    if (text.symbol == 0) {
      continue;
    }
    const bool inside = std::any_of(frames.begin(), frames.end(), [&](const PanelFrame &frame) {
      return text.left >= frame.left * figure_width && text.right <= frame.right * figure_width &&
             text.bottom >= frame.bottom * figure_height && text.top <= frame.top * figure_height;
    });
    EXPECT_TRUE(inside) << "a marker cut by a frame at " << text.left << "," << text.bottom;
  }
}

const std::string peaking_eq = fs::path(EXAMPLES_DIR) / "plots" / "peaking_eq.ovro";

// Twelve one-pole lowpasses in one overlay: more boxes than colours.
std::vector<std::string> twelve_boxes() {
  std::vector<std::string> args{"--overlay"};
  for (int i = 1; i <= 12; ++i) {
    const std::string box = "lowpass" + std::to_string(i);
    const std::string pole = std::to_string(0.07 * i);
    args.insert(args.end(),
                {"-e", "new " + box + " sorvane @numpoints 64", "-e",
                 "send " + box + " " + std::to_string(1 - 0.07 * i) + " 0 0 -" + pole + " 0"});
  }
  return args;
}
const std::string bandpass = fs::path(EXAMPLES_DIR) / "plots" / "bandpass.ovro";

INSTANTIATE_TEST_SUITE_P(
    Figures, PlotLayout,
    ::testing::Values(
        // Four decades of normalised frequency on a log axis.
        LayoutCase{"LogFrequency",
                   {"--logfreq", "-e", "new f sorvane @numpoints 2048", "-e",
                    "send f 0.2 0.4 0.2 -0.5 0.3"}},
        LayoutCase{"LogFrequencyInHertz", {"--logfreq", "--samplerate", "48000", peaking_eq}},
        LayoutCase{"Overlay", {"--overlay", bandpass}},
        LayoutCase{"Demo", {fs::path(EXAMPLES_DIR) / "demo.ovro"}},
        LayoutCase{"FloatTestFilter", {"-e", "new f sorvane", "-e", "send f buttertest_float"}},
        LayoutCase{"Growing", {"-e", "new f sorvane @numpoints 400", "-e", "send f 1 0 0 -10 0"}},
        LayoutCase{"TwelveBoxes", twelve_boxes()},
        // Stems up to the edges of both ranges.
        LayoutCase{"Stems", {"-e", "new f sorvane @numpoints 20", "-e", "send f 1 0 0 1 0"}},
        LayoutCase{"Ranges",
                   {"--samplerate", "48000", "--freq-range", "500", "2000", "--degrees",
                    "--time-range", "0", "40", peaking_eq}}),
    [](const auto &info) { return std::string(info.param.name); });

struct StabilityCase {
  const char *name;
  std::string message;
  std::string note;  // on stderr after the box's name
  std::string drawn; // the note's last line under the pole-zero panel
  bool quiet = false;
};

class StabilityNote : public PlotFile, public ::testing::WithParamInterface<StabilityCase> {};

TEST_P(StabilityNote, GoesOnThePlotAndOnStderr) {
  const StabilityCase &c = GetParam();
  std::vector<std::string> args{"--plot",        "out.svg", "-e",
                                "new f sorvane", "-e",      "send f " + c.message};
  if (c.quiet) {
    args.push_back("--quiet");
  }
  const HostRun result = run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string line = "ovro-host: box \"f\": " + c.note + "\n";
  EXPECT_EQ(result.err.find(line) != std::string::npos, !c.quiet) << result.err;
  const std::vector<DrawnText> texts = drawn_texts(read_text(work / "out.svg"));
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const DrawnText &text) {
    return text.text.find(c.drawn) != std::string::npos;
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, StabilityNote,
    ::testing::Values(
        StabilityCase{"PolesInside", "0.2 0.4 0.2 -0.5 0.3", "largest pole radius 0.547723: stable",
                      "0.547723: stable"},
        StabilityCase{"PolesOutside", "1 0 0 -1.8 1.01", "largest pole radius 1.00499: unstable",
                      "1.00499: unstable"},
        StabilityCase{"DoublePoleOnTheCircle", "1 0 0 -2 1",
                      "largest pole radius 1 (on the unit circle): unstable", "unstable"},
        // The test filters' coefficients stay in the box: their impulse
        // responses tell. The float one is unstable.
        StabilityCase{"FloatTestFilter", "buttertest_float",
                      "impulse response grows 1.28e+49 times: unstable", "unstable"},
        StabilityCase{"DoubleTestFilter", "buttertest_double",
                      "impulse response shows no growth in 512 samples", "512 samples"},
        StabilityCase{"Quiet", "1 0 0 -1.8 1.01", "largest pole radius 1.00499: unstable",
                      "1.00499: unstable", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct UnstableCase {
  const char *name;
  const char *list;
  const char *format;
  const char *note; // a note that some panel of an SVG must show
  size_t panels_with_curves;
  bool roots_shown; // the pole-zero panel has roots to show
};

class PlotOfUnstableFilter : public PlotFile, public ::testing::WithParamInterface<UnstableCase> {};

// Infinities and NaN are left out, said, and never drawn to the frame edge.
TEST_P(PlotOfUnstableFilter, StillPlotsAndSaysWhatIsLeftOut) {
  const UnstableCase &c = GetParam();
  const std::string file = std::string("out.") + c.format;
  const HostRun result = run({"--plot", file, "-e", "new f sorvane @numpoints 400", "-e",
                              std::string("send f ") + c.list});
  ASSERT_EQ(result.status, 0) << result.err;
  if (std::string(c.format) == "png") {
    const Image image = read_png(work / file);
    EXPECT_EQ(image.width, figure_width);
    EXPECT_EQ(image.height, figure_height);
    for (size_t panel = 0; panel < 4; ++panel) {
      EXPECT_GT(curve_pixels(image, panel), 200) << "panel " << panel;
    }
    return;
  }
  const Svg svg = read_svg(work / file);
  expect_labels(svg, c.roots_shown);
  EXPECT_TRUE(has_text_with(svg.texts, c.note)) << c.note;
  size_t panels_with_curves = 0;
  for (size_t panel = 0; panel < 6; ++panel) {
    panels_with_curves += curves_in(svg.curves, panel).empty() ? 0 : 1;
    for (const std::vector<Point> &line : curves_in(svg.curves, panel)) {
      for (const Point &p : line) {
        EXPECT_TRUE(frame_of(panel).holds_inside(p)) << "panel " << panel;
      }
    }
  }
  EXPECT_EQ(panels_with_curves, c.panels_with_curves);
}

INSTANTIATE_TEST_SUITE_P(Lists, PlotOfUnstableFilter,
                         ::testing::Values(
                             // A pole at 10: the time responses overflow to inf and then NaN.
                             UnstableCase{"GrowingSvg", "1 0 0 -10 0", "svg", "NaN", 6, true},
                             UnstableCase{"GrowingPng", "1 0 0 -10 0", "png", nullptr, 6, true},
                             // A double pole at 1: infinite magnitude at f = 0.
                             UnstableCase{"PoleOnTheCircleSvg", "1 0 0 -2 1", "svg",
                                          "left out: 1 inf", 6, true},
                             // No filter at all: a magnitude of 0 has no dB value anywhere.
                             UnstableCase{"ZeroFilterSvg", "0 0 0 0 0", "svg",
                                          "left out: 400 zero (-inf dB)", 5, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlotFile, SeveralBoxesGetOneFileEach) {
  const HostRun result =
      run({"--plot", "out.svg", "-e", "new f sorvane @numpoints 32", "-e", "new g sorvane", "-e",
           "send f 0.5 0 0 -0.5 0", "-e", "send g buttertest_double"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(work / "out.svg"));
  EXPECT_EQ(count_of(read_svg(work / "out-f.svg").texts, "box f (sorvane): list 0.5 0 0 -0.5 0"),
            1u);
  EXPECT_EQ(count_of(read_svg(work / "out-g.svg").texts, "box g (sorvane): buttertest_double"), 1u);
}

TEST_F(PlotFile, LinearAndLogFrequencyChangeTheAxes) {
  const HostRun result = run({"--plot", "out.svg", "--linear", "--logfreq", "-e", "new f sorvane",
                              "-e", "send f buttertest_double"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Svg svg = read_svg(work / "out.svg");
  EXPECT_EQ(count_of(svg.texts, "magnitude (linear ratio)"), 1u);
  EXPECT_EQ(count_of(svg.texts, "normalised frequency (cycles/sample, log)"), 4u);
  // f = 0 is left out of each frequency curve.
  for (size_t panel = 0; panel < 4; ++panel) {
    EXPECT_EQ(joined_points(curves_in(svg.curves, panel)), 511u) << "panel " << panel;
  }
}

struct RefusalCase {
  const char *name;
  std::vector<std::string> args;
  int status;
  const char *error; // part of the error output
};

class PlotRefusal : public PlotFile, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PlotRefusal, FailsWithAReason) {
  const RefusalCase &c = GetParam();
  fs::create_directories(work / "folder.svg");
  const bool echo = std::find(c.args.begin(), c.args.end(), "new e echo") != c.args.end();
  const HostRun result = echo ? run(c.args, HOST_TEST_MODULE_DIR) : run(c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
}

const std::vector<std::string> one_box{"-e", "new f sorvane @numpoints 8", "-e",
                                       "send f buttertest_double"};

std::vector<std::string> with_box(std::vector<std::string> args) {
  args.insert(args.end(), one_box.begin(), one_box.end());
  return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotRefusal,
    ::testing::Values(
        RefusalCase{"MissingFolder", with_box({"--plot", "nosuch/out.svg"}), 1,
                    "ovro-host: cannot write plot \"nosuch/out.svg\": No such file or directory"},
        RefusalCase{"Folder", with_box({"--plot", "folder.svg"}), 1,
                    "ovro-host: cannot write plot \"folder.svg\": Is a directory"},
        RefusalCase{"OtherExtension", with_box({"--plot", "out.pdf"}), 2, "ends in .svg or .png"},
        RefusalCase{"LinearWithoutPlot", with_box({"--linear"}), 2, "--plot"},
        RefusalCase{"LogFrequencyWithoutPlot", with_box({"--logfreq"}), 2, "--plot"},
        RefusalCase{"SampleRateWithoutPlot", with_box({"--samplerate", "48000"}), 2, "--plot"},
        RefusalCase{"OverlayWithoutPlot", with_box({"--overlay"}), 2, "--plot"},
        RefusalCase{"DecibelRangeWithoutPlot", with_box({"--db-range", "60"}), 2, "--plot"},
        RefusalCase{"CsvToAFolder", with_box({"--csv", "folder.svg"}), 1,
                    "ovro-host: cannot write CSV \"folder.svg\": Is a directory"},
        RefusalCase{"CsvInAMissingFolder", with_box({"--csv", "nosuch/out.csv"}), 1,
                    "ovro-host: cannot write CSV \"nosuch/out.csv\": No such file or directory"},
        RefusalCase{"CsvOfABoxOfAnotherKind",
                    {"--csv", "out.csv", "-e", "new e echo", "-e", "send e 1"},
                    1,
                    "no CSV columns of box \"e\" (echo): it has 2 outlets"},
        RefusalCase{"TimeRangeWithoutPlot", with_box({"--time-range", "0", "10"}), 2, "--plot"},
        RefusalCase{"FrequencyRangeWithoutPlot", with_box({"--freq-range", "0", "0.1"}), 2,
                    "--plot"},
        RefusalCase{"DegreesWithoutPlot", with_box({"--degrees"}), 2, "--plot"},
        RefusalCase{"TimeRangeBackwards",
                    with_box({"--plot", "out.svg", "--time-range", "20", "10"}), 2,
                    "--time-range: N0 N1 are sample indices with 0 <= N0 <= N1"},
        RefusalCase{"TimeRangeNegative",
                    with_box({"--plot", "out.svg", "--time-range", "-5", "10"}), 2, "--time-range"},
        RefusalCase{"TimeRangeNotANumber",
                    with_box({"--plot", "out.svg", "--time-range", "0", "many"}), 2,
                    "--time-range"},
        RefusalCase{"FrequencyRangeBeyondHalf",
                    with_box({"--plot", "out.svg", "--freq-range", "0.1", "0.6"}), 2,
                    "--freq-range: F0 F1 with 0 <= F0 < F1 <= 0.5 cycles/sample"},
        RefusalCase{"FrequencyRangeEmpty",
                    with_box({"--plot", "out.svg", "--freq-range", "0.2", "0.2"}), 2,
                    "--freq-range"},
        RefusalCase{"FrequencyRangeNaN",
                    with_box({"--plot", "out.svg", "--freq-range", "nan", "0.2"}), 2,
                    "--freq-range"},
        RefusalCase{
            "FrequencyRangeInHertzBeyondHalf",
            with_box({"--plot", "out.svg", "--samplerate", "48000", "--freq-range", "0", "30000"}),
            2, "--freq-range: F0 F1 with 0 <= F0 < F1 <= 24000 Hz, half the sample rate"},
        RefusalCase{"NegativeSampleRate", with_box({"--plot", "out.svg", "--samplerate", "-48000"}),
                    2, "--samplerate"},
        RefusalCase{"ZeroSampleRate", with_box({"--plot", "out.svg", "--samplerate", "0"}), 2,
                    "--samplerate"},
        RefusalCase{"SampleRateNotANumber", with_box({"--plot", "out.svg", "--samplerate", "fast"}),
                    2, "--samplerate"},
        RefusalCase{"SampleRateNaN", with_box({"--plot", "out.svg", "--samplerate", "nan"}), 2,
                    "--samplerate"},
        RefusalCase{"InfiniteDecibelRange", with_box({"--plot", "out.svg", "--db-range", "inf"}), 2,
                    "--db-range"},
        RefusalCase{"ZeroDecibelRange", with_box({"--plot", "out.svg", "--db-range", "0"}), 2,
                    "--db-range"},
        RefusalCase{"DecibelRangeOfALinearMagnitude",
                    with_box({"--plot", "out.svg", "--linear", "--db-range", "60"}), 2, "--linear"},
        RefusalCase{"NoBox", {"--plot", "out.svg", "-e", "# nothing"}, 1, "no box to plot"},
        RefusalCase{"BoxOfAnotherKind",
                    {"--plot", "out.svg", "-e", "new e echo", "-e", "send e 1"},
                    1,
                    "no plot of box \"e\" (echo): it has 2 outlets"}),
    [](const auto &info) { return std::string(info.param.name); });

// The lists in the file are the ones the host printed, point for point.
TEST_F(PlotFile, CsvHoldsEveryListTheBoxSent) {
  const HostRun result = run({"--csv", "out.csv", "--samplerate", "48000", "-e",
                              "new f sorvane @numpoints 8", "-e", "send f 0.5 0 0 -0.5 0"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream csv(read_text(work / "out.csv"));
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header, "n,frequency,frequency_hz,f.magnitude,f.phase,f.phase_delay,f.group_delay,"
                    "f.impulse,f.step");
  std::vector<std::vector<std::string>> columns(9);
  size_t rows = 0;
  for (std::string line; std::getline(csv, line); ++rows) {
    std::istringstream cells(line);
    std::string cell;
    for (size_t i = 0; std::getline(cells, cell, ','); ++i) {
      columns.at(i).push_back(cell);
    }
  }
  EXPECT_EQ(rows, 8u);
  EXPECT_EQ(columns[1][1], "0.0625");
  EXPECT_EQ(columns[2][7], "21000");
  // "f OUTLET list V..." as printed.
  std::istringstream printed(result.out);
  for (std::string line; std::getline(printed, line);) {
    std::istringstream words(line);
    std::string box;
    std::string selector;
    size_t outlet = 0;
    words >> box >> outlet >> selector;
    std::vector<std::string> values;
    for (std::string value; words >> value;) {
      values.push_back(value);
    }
    EXPECT_EQ(columns.at(3 + outlet), values) << "outlet " << outlet;
  }
}

TEST_F(PlotFile, CsvAndPlotFromOneRun) {
  const HostRun result =
      run({"--csv", "out.csv", "--plot", "out.svg", fs::path(EXAMPLES_DIR) / "demo.ovro"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(work / "out.svg"));
  EXPECT_EQ(read_text(work / "out.csv").rfind("n,frequency,f.magnitude,", 0), 0u);
}

TEST_F(PlotFile, AFailedPlotStillPrintsTheLists) {
  const HostRun result = run(with_box({"--plot", "nosuch/out.png"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("f 0 list "), std::string::npos);
  EXPECT_FALSE(fs::exists(work / "nosuch"));
}

#ifndef _WIN32
// A plot or CSV file is written to a temporary file beside it and put in
// place only when complete: a full file system (a small tmpfs where the test
// may mount one, else the file size limit), the file size limit and an
// address space too small for the font libraries each fail with a message
// and status 1, leave the earlier file as it was and no temporary file
// behind.
struct PlotWriteFailureCase {
  const char *name;
  const char *file;
  const char *limit;  // "tmpfs", or a ulimit option
  const char *reason; // part of the message; empty: any reason
};

void PrintTo(const PlotWriteFailureCase &c, std::ostream *out) { *out << c.name; }

class PlotWriteFailure : public PlotFile,
                         public ::testing::WithParamInterface<PlotWriteFailureCase> {
protected:
  void TearDown() override {
    if (mounted) {
      EXPECT_EQ(std::system(("umount " + quoted((work / "small").string())).c_str()), 0);
    }
  }
  bool mounted = false;
};

TEST_P(PlotWriteFailure, KeepsTheEarlierPlot) {
  const PlotWriteFailureCase &c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (std::string(c.limit).find("-v") != std::string::npos) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
  }
#endif
  const fs::path folder = work / "small";
  fs::create_directories(folder);
  std::string reason = c.reason;
  if (std::string(c.limit) == "tmpfs") {
    const std::string mount =
        "mount -t tmpfs -o size=64k tmpfs " + quoted(folder.string()) + " 2>/dev/null";
    mounted = std::system(mount.c_str()) == 0;
    shell_prefix = mounted ? "" : "ulimit -f 64; ";
  } else {
    shell_prefix = std::string("ulimit ") + c.limit + "; ";
  }
  const fs::path plot = folder / c.file;
  const bool csv = plot.extension() == ".csv";
  std::ofstream(plot) << "the earlier plot\n";
  const HostRun result = run({csv ? "--csv" : "--plot", plot.string(), "-e", "new f sorvane", "-e",
                              "send f buttertest_double"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find(std::string("ovro-host: cannot write ") + (csv ? "CSV" : "plot") +
                            " \"" + plot.generic_string() + "\": " + reason),
            std::string::npos)
      << result.err;
  EXPECT_EQ(read_text(plot), "the earlier plot\n");
  EXPECT_EQ(files_in(folder), std::vector<std::string>{c.file});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PlotWriteFailure,
    ::testing::Values(
        PlotWriteFailureCase{"full_file_system_svg", "plot.svg", "tmpfs", "the file was cut short"},
        PlotWriteFailureCase{"full_file_system_png", "plot.png", "tmpfs", "the file was cut short"},
        PlotWriteFailureCase{"file_size_limit_svg", "plot.svg", "-f 16", "the file was cut short"},
        PlotWriteFailureCase{"file_size_limit_png", "plot.png", "-f 16", "the file was cut short"},
        PlotWriteFailureCase{"address_space_png", "plot.png", "-v 60000", ""},
        PlotWriteFailureCase{"full_file_system_csv", "table.csv", "tmpfs", ""},
        PlotWriteFailureCase{"file_size_limit_csv", "table.csv", "-f 16", "File too large"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlotFile, AWrittenPlotReplacesTheEarlierOneReadableAsAnyFile) {
  std::ofstream(work / "plot.svg") << "the earlier plot\n";
  const HostRun result = run(with_box({"--plot", "plot.svg"}));
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string svg = read_text(work / "plot.svg");
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_EQ(files_in(work), std::vector<std::string>{"plot.svg"});
  const fs::perms perms = fs::status(work / "plot.svg").permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
  EXPECT_NE(perms & fs::perms::group_read, fs::perms::none) << "made as private as a temporary";
}
#endif

} // namespace
