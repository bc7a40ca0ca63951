// The JSON dictionary loader: the entries it gives and the texts it refuses.
#include "json_dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

// Found by GoogleTest through the argument's namespace.
void PrintTo(const DictionaryEntry &entry, std::ostream *out) {
  *out << entry.key << (entry.is_array ? " (array of " : " (") << entry.values.size() << ")";
}

namespace {

TEST(JsonDictionary, ReadsEveryKindOfEntryInTextOrder) {
  const std::string text = R"({
    "schema": "draskel",
    "order": 4,
    "gain": 0.5,
    "whole": 2.0,
    "huge": 18446744073709551615,
    "negative": -3,
    "numerator": [1, 0.5, -2],
    "mixed": ["a", 1],
    "none": [],
    "one": [7]
  })";
  // The number's spelling picks the type: 2.0 stays a double although it is whole, and
  // 18446744073709551615 becomes a double because it is above the int64_t maximum of
  // 9223372036854775807. The last field is is_array, the only thing that tells [7] from a plain 7.
  const std::vector<DictionaryEntry> expected{
      {"schema", {std::string("draskel")}, false},
      {"order", {int64_t{4}}, false},
      {"gain", {0.5}, false},
      {"whole", {2.0}, false},
      {"huge", {18446744073709551615.0}, false},
      {"negative", {int64_t{-3}}, false},
      {"numerator", {int64_t{1}, 0.5, int64_t{-2}}, true},
      {"mixed", {std::string("a"), int64_t{1}}, true},
      {"none", {}, true},
      {"one", {int64_t{7}}, true},
  };
  // Vector equality also compares positions, so entries sorted by key instead of kept in text
  // order would fail here.
  EXPECT_EQ(parse_json_dictionary(text), expected);
}

// The host prints infinities and NaN as these strings; in an array of
// numbers they read back as the floats, anywhere else they stay symbols.
TEST(JsonDictionary, NonFiniteStringsInNumberArraysAreFloats) {
  const std::vector<DictionaryEntry> entries = parse_json_dictionary(R"({
    "values": [1, "inf", "-inf", "nan", 0.5],
    "only": ["nan", "inf"],
    "mixed": ["inf", "x"],
    "other": [1, "Inf", "NaN", "infinity"],
    "single": "inf"
  })");
  // The size checks are ASSERTs because the indexing after them would be undefined behaviour on a
  // shorter vector.
  ASSERT_EQ(entries.size(), 5u);
  const std::vector<Value> &values = entries[0].values;
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0], Value(int64_t{1}));
  EXPECT_EQ(values[1], Value(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(values[2], Value(-std::numeric_limits<double>::infinity()));
  // NaN compares unequal to itself, so EXPECT_EQ cannot check it. The type is asserted first,
  // since std::get throws when the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<double>(values[3]));
  EXPECT_TRUE(std::isnan(std::get<double>(values[3])));
  EXPECT_EQ(values[4], Value(0.5));
  ASSERT_EQ(entries[1].values.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<double>(entries[1].values[0]));
  EXPECT_TRUE(std::isnan(std::get<double>(entries[1].values[0])));
  EXPECT_EQ(entries[1].values[1], Value(std::numeric_limits<double>::infinity()));
  // One ordinary string decides for the whole array: "x" makes it a mixed list, so the "inf"
  // before it stays a string. The loader therefore cannot settle an element's type before it has
  // seen the rest of the array.
  EXPECT_EQ(entries[2].values, (std::vector<Value>{std::string("inf"), std::string("x")}));
  // Only the exact lower-case spellings count as numbers. "Inf", "NaN" and "infinity" are ordinary
  // strings, and the 1 beside them remains an integer.
  EXPECT_EQ(entries[3].values, (std::vector<Value>{int64_t{1}, std::string("Inf"),
                                                   std::string("NaN"), std::string("infinity")}));
  EXPECT_EQ(entries[4].values, std::vector<Value>{std::string("inf")});
}

TEST(JsonDictionary, EmptyObjectHasNoEntries) { EXPECT_TRUE(parse_json_dictionary("{}").empty()); }

// The host writes a float -0 as -0.0 in JSON: it reads back as the float,
// where -0 is the integer 0.
TEST(JsonDictionary, NegativeZeroReadsBackAsAFloat) {
  const std::vector<DictionaryEntry> entries =
      parse_json_dictionary(R"({"float": -0.0, "integer": -0, "array": [-0.0, 0]})");
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<double>(entries[0].values[0]));
  // 0.0 == -0.0 is true, so comparing values would miss a lost sign; signbit sees it.
  EXPECT_TRUE(std::signbit(std::get<double>(entries[0].values[0])));
  // Comparing with a Value also checks the type, because variants holding different alternatives
  // are never equal: a double 0.0 would fail here.
  EXPECT_EQ(entries[1].values[0], Value(int64_t{0}));
  ASSERT_TRUE(std::holds_alternative<double>(entries[2].values[0]));
  EXPECT_TRUE(std::signbit(std::get<double>(entries[2].values[0])));
  EXPECT_EQ(entries[2].values[1], Value(int64_t{0}));
}

// The message is compared in full with what() of the DictionaryError, so rewording an error in the
// loader means changing the cases below.
struct RefusedCase {
  std::string text;
  std::string message;
};

void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.text; }

class JsonDictionaryRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JsonDictionaryRefuses, WithAMessageNamingTheKey) {
  const RefusedCase &c = GetParam();
  // The exception is caught by hand because its message has to be compared. If parsing returns
  // normally, FAIL reports the accepted text; an exception of another type leaves the test body,
  // and GoogleTest counts that as a failure too.
  try {
    parse_json_dictionary(c.text);
    FAIL() << "accepted " << c.text;
  } catch (const DictionaryError &error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonDictionaryRefuses,
    ::testing::Values(
        RefusedCase{R"({"a": {"b": 1}})", R"(key "a": nested objects are not supported)"},
        RefusedCase{R"({"a": 1, "flag": true})", R"(key "flag": booleans are not supported)"},
        RefusedCase{R"({"a": null})", R"(key "a": null is not supported)"},
        RefusedCase{R"({"a": [1, [2]]})", R"(key "a": an array may hold only numbers and strings)"},
        RefusedCase{R"({"a": [{"b": 1}]})",
                    R"(key "a": an array may hold only numbers and strings)"},
        RefusedCase{R"({"a": [1, false]})",
                    R"(key "a": an array may hold only numbers and strings)"},
        RefusedCase{R"({"a": [null]})", R"(key "a": an array may hold only numbers and strings)"},
        RefusedCase{R"({"a": [1], "b": [[[[[[[[)",
                    R"(key "b": an array may hold only numbers and strings)"},
        RefusedCase{R"({"a": {"b": [[[[)", R"(key "a": nested objects are not supported)"},
        RefusedCase{R"({"a": 1, "a": 2})", R"(key "a" is given twice)"},
        RefusedCase{R"({"b": 1, "a": 2, "c": 3, "a": 4, "b": 5})", R"(key "a" is given twice)"},
        RefusedCase{R"({"a": [1], "b": 2, "a": "x"})", R"(key "a" is given twice)"},
        RefusedCase{R"({"numerator": [1], "numerator\u0000x": [2]})",
                    R"(key "numerator\u0000x" holds a NUL character)"},
        RefusedCase{R"({"\u0000": 1})", R"(key "\u0000" holds a NUL character)"},
        RefusedCase{"[1, 2]", "the top level is not a JSON object"},
        RefusedCase{"3", "the top level is not a JSON object"},
        RefusedCase{"", "parse error at line 1, column 1: syntax error while parsing value - "
                        "unexpected end of input; expected '[', '{', or a literal"},
        RefusedCase{R"({"a": 1,})", "parse error at line 1, column 9: syntax error while parsing "
                                    "object key - unexpected '}'; expected string literal"}));

} // namespace
