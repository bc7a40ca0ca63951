// The search for marked points: against a byte-by-byte scan, on mark
// patterns that put the marks at the edges of the eight-byte steps, past
// the last whole step, beside bytes holding only the other polynomial's
// flag, and nowhere.
#include "response/redo_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct marks_case {
  std::string name;
  std::vector<std::uint8_t> marks;
};

void PrintTo(const marks_case &c, std::ostream *os) { *os << c.name; }

std::vector<std::uint8_t> marked_at(int32_t n, std::vector<int32_t> at, std::uint8_t flag) {
  std::vector<std::uint8_t> marks(static_cast<std::size_t>(n), 0);
  for (const int32_t i : at) {
    marks[static_cast<std::size_t>(i)] = flag;
  }
  return marks;
}

// The marked points with one of the flags, in order, by the search.
std::vector<int32_t> found(const std::vector<std::uint8_t> &marks, std::uint8_t flags) {
  const auto n = static_cast<int32_t>(marks.size());
  std::vector<int32_t> points;
  for (int32_t i = next_marked_point(marks.data(), 0, n, flags); i < n;
       i = next_marked_point(marks.data(), i + 1, n, flags)) {
    points.push_back(i);
  }
  return points;
}

std::vector<int32_t> scanned(const std::vector<std::uint8_t> &marks, std::uint8_t flags) {
  std::vector<int32_t> points;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if ((marks[i] & flags) != 0) {
      points.push_back(static_cast<int32_t>(i));
    }
  }
  return points;
}

class MarkedPoints : public ::testing::TestWithParam<marks_case> {};

} // namespace

TEST_P(MarkedPoints, AreThoseOfAByteByByteScan) {
  const marks_case &c = GetParam();
  for (const std::uint8_t flags : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{0xff}}) {
    SCOPED_TRACE(static_cast<int>(flags));
    EXPECT_EQ(found(c.marks, flags), scanned(c.marks, flags));
  }
}

TEST(MarkedPointSearch, FromTheEndFindsNothing) {
  const std::vector<std::uint8_t> marks(13, 1);
  EXPECT_EQ(next_marked_point(marks.data(), 13, 13, 1), 13);
  EXPECT_EQ(next_marked_point(marks.data(), 0, 0, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, MarkedPoints,
    ::testing::Values(marks_case{"none", marked_at(37, {}, 1)},
                      marks_case{"step_edges", marked_at(40, {0, 7, 8, 15, 16, 39}, 1)},
                      marks_case{"past_the_last_step", marked_at(21, {17, 20}, 1)},
                      marks_case{"shorter_than_a_step", marked_at(5, {2, 4}, 1)},
                      marks_case{"both_flags",
                                 {0, 2, 0, 0, 3, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1}},
                      marks_case{"every_point", std::vector<std::uint8_t>(19, 1)}),
    [](const ::testing::TestParamInfo<marks_case> &info) { return info.param.name; });
