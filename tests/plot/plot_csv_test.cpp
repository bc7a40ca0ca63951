// The CSV table of ovro-host --csv: the header, the sample index and
// frequency columns, a box's own frequency columns when its lists are of
// another length, empty cells past a list's end, quoting, and infinities.
#include "plot_csv.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<Value> numbers(const std::vector<double> &values) {
  return {values.begin(), values.end()};
}

BoxRecord box_named(const std::string &name, const std::vector<Value> &values) {
  BoxRecord box;
  box.name = name;
  box.class_name = "sorvane";
  box.outlets.resize(6);
  for (OutletRecord &outlet : box.outlets) {
    outlet.connected = true;
    outlet.sent = SentList{values, "buttertest_double", 1, 1, nullptr};
  }
  return box;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

const std::string six_columns = "f.magnitude,f.phase,f.phase_delay,f.group_delay,f.impulse,f.step";

struct CsvCase {
  const char *name;
  std::vector<BoxRecord> boxes;
  double sample_rate;
  std::vector<std::string> lines;
};

class CsvTable : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvTable, HasAColumnAListAndALineAPoint) {
  const CsvCase &c = GetParam();
  std::vector<const BoxRecord *> boxes;
  for (const BoxRecord &box : c.boxes) {
    boxes.push_back(&box);
  }
  EXPECT_EQ(lines_of(csv_table(boxes, c.sample_rate)), c.lines);
}

BoxRecord with_impulse(BoxRecord box, const std::vector<Value> &impulse) {
  box.outlets[4].sent->values = impulse;
  box.outlets[5].sent.reset();
  return box;
}

// The phase list from an earlier message of 2 points.
BoxRecord with_lengths(BoxRecord box) {
  box.outlets[1].sent->values = numbers({1, 2});
  return box;
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Tables, CsvTable,
    ::testing::Values(
        // f_n = n / (2 N) cycles per sample.
        CsvCase{
            "OneBox",
            {box_named("f", numbers({1, 0.5}))},
            0,
            {"n,frequency," + six_columns, "0,0,1,1,1,1,1,1", "1,0.25,0.5,0.5,0.5,0.5,0.5,0.5"}},
        CsvCase{"Hertz",
                {box_named("f", numbers({1, 0.5}))},
                48000,
                {"n,frequency,frequency_hz," + six_columns, "0,0,0,1,1,1,1,1,1",
                 "1,0.25,12000,0.5,0.5,0.5,0.5,0.5,0.5"}},
        // A longer impulse response goes on below the frequency lists; an
        // unsent step response leaves its column empty.
        CsvCase{"TimeListsLonger",
                {with_impulse(box_named("f", numbers({1, 0.5})), numbers({1, 2, 3}))},
                0,
                {"n,frequency," + six_columns, "0,0,1,1,1,1,1,", "1,0.25,0.5,0.5,0.5,0.5,2,",
                 "2,,,,,,3,"}},
        // The shared frequency column follows g's lists of 4 points; f's of
        // 2 get one of their own.
        CsvCase{"BoxesOfTwoLengths",
                {box_named("f", numbers({1, 2})), box_named("g", numbers({5, 6, 7, 8}))},
                0,
                {"n,frequency,f.frequency," + six_columns +
                     ",g.magnitude,g.phase,g.phase_delay,g.group_delay,g.impulse,g.step",
                 "0,0,0,1,1,1,1,1,1,5,5,5,5,5,5", "1,0.125,0.25,2,2,2,2,2,2,6,6,6,6,6,6",
                 "2,0.25,,,,,,,,7,7,7,7,7,7", "3,0.375,,,,,,,,8,8,8,8,8,8"}},
        // Lists of one box in two lengths: each that differs gets its own.
        CsvCase{"ListsOfTwoLengths",
                {with_lengths(box_named("f", numbers({1, 2, 3, 4})))},
                0,
                {"n,frequency,f.magnitude,f.phase.frequency,f.phase,f.phase_delay,f.group_delay,"
                 "f.impulse,f.step",
                 "0,0,1,0,1,1,1,1,1", "1,0.125,2,0.25,2,2,2,2,2", "2,0.25,3,,,3,3,3,3",
                 "3,0.375,4,,,4,4,4,4"}},
        // Infinities and NaN as the printer writes them; a symbol with a
        // comma and a name with a quote are quoted.
        CsvCase{"Quoting",
                {box_named("a\"b", {Value(inf), Value(std::string("x,y"))})},
                0,
                {"n,frequency,\"a\"\"b.magnitude\",\"a\"\"b.phase\",\"a\"\"b.phase_delay\","
                 "\"a\"\"b.group_delay\",\"a\"\"b.impulse\",\"a\"\"b.step\"",
                 "0,0,inf,inf,inf,inf,inf,inf",
                 "1,0.25,\"x,y\",\"x,y\",\"x,y\",\"x,y\",\"x,y\",\"x,y\""}},
        CsvCase{"NoBox", {}, 0, {"n,frequency"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
