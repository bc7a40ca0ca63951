// Printer lines: number forms, the text line and the JSON line.
#include "format.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// The text member is the exact result expected from format_value, while json is only the fragment
// expected between the brackets of "values". They differ for strings, for non-finite numbers and
// for negative zero, so each case spells out both.
struct ValueCase {
  Value value;
  std::string text;
  std::string json;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValueCase. The JSON form is escaped, which keeps a value such as "\x01" readable in a failure
// message.
void PrintTo(const ValueCase &c, std::ostream *out) { *out << c.json; }

// Each call starts from an empty string, so tests that use this helper cannot tell whether the
// formatter replaces or appends. LineReplacesTheEarlierOne covers that by reusing one string.
std::string text_line(std::string_view box, int64_t outlet, const ReceivedList &list) {
  std::string line;
  format_text_line(line, box, outlet, list);
  return line;
}

std::string json_line(std::string_view box, int64_t outlet, const ReceivedList &list) {
  std::string line;
  format_json_line(line, box, outlet, list);
  return line;
}

class FormatValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FormatValue, PrintsTextAndJsonForms) {
  const ValueCase &c = GetParam();
  EXPECT_EQ(format_value(c.value), c.text);
  // The JSON form is checked through a whole line holding a one-element list: the value 0.1 must
  // give "values":[0.1] after the fixed box, outlet and selector.
  EXPECT_EQ(json_line("b", 0, ReceivedList{"list", {c.value}}),
            "{\"box\":\"b\",\"outlet\":0,\"selector\":\"list\",\"values\":[" + c.json + "]}");
}

constexpr double inf = std::numeric_limits<double>::infinity();

// Doubles print with as many digits as they need to read back the same: 0.1 stays short, but 0.1 +
// 0.2 takes 17 digits. JSON has no literal for infinity or NaN, so those become strings, and a NaN
// loses its sign in both forms. The byte \xff is not valid UTF-8: the text form passes it through,
// while JSON puts U+FFFD (\xef\xbf\xbd) in its place.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatValue,
    ::testing::Values(
        ValueCase{int64_t{0}, "0", "0"}, ValueCase{int64_t{-12}, "-12", "-12"},
        ValueCase{std::numeric_limits<int64_t>::min(), "-9223372036854775808",
                  "-9223372036854775808"},
        ValueCase{1.0, "1", "1"}, ValueCase{0.1, "0.1", "0.1"},
        ValueCase{0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        ValueCase{0.0, "0", "0"}, ValueCase{-0.0, "-0", "-0.0"},
        ValueCase{1e300, "1e+300", "1e+300"}, ValueCase{1e-7, "1e-07", "1e-07"},
        ValueCase{-2.2250738585072014e-308, "-2.2250738585072014e-308", "-2.2250738585072014e-308"},
        ValueCase{inf, "inf", "\"inf\""}, ValueCase{-inf, "-inf", "\"-inf\""},
        ValueCase{std::numeric_limits<double>::quiet_NaN(), "nan", "\"nan\""},
        ValueCase{-std::numeric_limits<double>::quiet_NaN(), "nan", "\"nan\""},
        ValueCase{std::string("butter"), "butter", "\"butter\""},
        ValueCase{std::string("say \"hi\"\\"), "say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        ValueCase{std::string("tab\there"), "tab\there", "\"tab\\there\""},
        ValueCase{std::string("\x01"), "\x01", "\"\\u0001\""},
        ValueCase{std::string("bad \xff byte"), "bad \xff byte", "\"bad \xef\xbf\xbd byte\""}));

TEST(FormatLine, TextLineSeparatesBySingleSpaces) {
  const ReceivedList list{"list", {int64_t{1}, 0.25, std::string("x")}};
  EXPECT_EQ(text_line("f", 5, list), "f 5 list 1 0.25 x");
}

TEST(FormatLine, EmptyListHasNoTrailingSpace) {
  const ReceivedList list{"list", {}};
  EXPECT_EQ(text_line("f", 0, list), "f 0 list");
  EXPECT_EQ(json_line("f", 0, list),
            "{\"box\":\"f\",\"outlet\":0,\"selector\":\"list\",\"values\":[]}");
}

// The printer writes every line into the same string: a line leaves
// nothing of a longer one before it, in either form.
TEST(FormatLine, LineReplacesTheEarlierOne) {
  std::string line;
  // The first line is longer than the next one, so leftover characters would show up after "f 0
  // list 2".
  format_text_line(line, "long", 1, ReceivedList{"list", {0.125, 0.375, std::string("x")}});
  format_text_line(line, "f", 0, ReceivedList{"list", {int64_t{2}}});
  EXPECT_EQ(line, "f 0 list 2");
  format_json_line(line, "f", 0, ReceivedList{"list", {0.5}});
  EXPECT_EQ(line, "{\"box\":\"f\",\"outlet\":0,\"selector\":\"list\",\"values\":[0.5]}");
}

TEST(FormatLine, JsonLineKeepsKeyOrderAndEscapesNames) {
  // The quotes in the selector and in the box name would end their JSON strings early if they were
  // written unescaped.
  const ReceivedList list{"sel\"x", {0.25, 0.75}};
  EXPECT_EQ(json_line("a\"b", 5, list),
            "{\"box\":\"a\\\"b\",\"outlet\":5,\"selector\":\"sel\\\"x\",\"values\":[0.25,0.75]}");
}

// The name becomes the suffix of the generated test name, so it must be unique and hold only
// letters, digits and underscores.
struct Utf8Case {
  const char *name;
  std::string text;
  bool valid;
};

void PrintTo(const Utf8Case &c, std::ostream *out) { *out << c.name; }

class ValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8, AcceptsWellFormedTextOnly) {
  EXPECT_EQ(is_valid_utf8(GetParam().text), GetParam().valid);
}

// The cases sit on both sides of the limits. \xf4\x8f\xbf\xbf is U+10FFFF, the last code point,
// and \xf4\x90\x80\x80 would decode to 0x110000, one past it. \xc0\xaf spells "/" (0x2F) in two
// bytes where one is enough, and \xed\xa0\x80 is the surrogate U+D800.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValidUtf8,
    ::testing::Values(
        Utf8Case{"empty", "", true}, Utf8Case{"ascii", "lowpass 2", true},
        Utf8Case{"two_bytes", "caf\xc3\xa9", true}, Utf8Case{"three_bytes", "\xe2\x82\xac", true},
        Utf8Case{"four_bytes", "\xf0\x9f\x8e\xb5", true},
        Utf8Case{"highest", "\xf4\x8f\xbf\xbf", true},
        Utf8Case{"lone_continuation", "a\x80", false}, Utf8Case{"latin1", "caf\xe9", false},
        Utf8Case{"cut_short", "\xe2\x82", false}, Utf8Case{"overlong_two", "\xc0\xaf", false},
        Utf8Case{"overlong_three", "\xe0\x80\xaf", false},
        Utf8Case{"surrogate", "\xed\xa0\x80", false},
        Utf8Case{"above_10ffff", "\xf4\x90\x80\x80", false},
        Utf8Case{"bad_second_of_four", "\xf0\x9f\x41\xb5", false}, Utf8Case{"ff", "\xff", false}),
    [](const ::testing::TestParamInfo<Utf8Case> &info) { return std::string(info.param.name); });

} // namespace
