// The script reader: words of a line and the value of each word.
#include "script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct SplitCase {
  std::string line;
  std::vector<std::string> words;
};

void PrintTo(const SplitCase &c, std::ostream *out) { *out << '"' << c.line << '"'; }

class SplitWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWords, GivesTheWordsBeforeAnyComment) {
  const SplitCase &c = GetParam();
  std::vector<std::string> words;
  for (std::string_view word : split_words(c.line)) {
    words.emplace_back(word);
  }
  EXPECT_EQ(words, c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitWords,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"# only a comment", {}},
                      SplitCase{"send f 1 0", {"send", "f", "1", "0"}},
                      SplitCase{"  new\tf  sorvane  ", {"new", "f", "sorvane"}},
                      SplitCase{"send f 1 # the rest is ignored", {"send", "f", "1"}},
                      SplitCase{"send f a#b c", {"send", "f", "a"}},
                      SplitCase{"delete f\r", {"delete", "f"}},
                      SplitCase{"a\fb\vc", {"a", "b", "c"}}));

struct WordCase {
  std::string word;
  Value value;
};

void PrintTo(const WordCase &c, std::ostream *out) { *out << '"' << c.word << '"'; }

class ParseWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(ParseWord, ReadsLongsFloatsAndSymbols) {
  const WordCase &c = GetParam();
  const Value value = parse_word(c.word);
  ASSERT_EQ(value.index(), c.value.index()) << "kind of " << c.word;
  if (const auto *number = std::get_if<double>(&c.value); number && std::isnan(*number)) {
    EXPECT_TRUE(std::isnan(std::get<double>(value)));
  } else {
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(is_number_word(c.word), !std::holds_alternative<std::string>(c.value));
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Words, ParseWord,
    ::testing::Values(WordCase{"0", int64_t{0}}, WordCase{"42", int64_t{42}},
                      WordCase{"-7", int64_t{-7}}, WordCase{"+3", int64_t{3}},
                      WordCase{"9223372036854775807", std::numeric_limits<int64_t>::max()},
                      WordCase{"-9223372036854775808", std::numeric_limits<int64_t>::min()},
                      WordCase{"9223372036854775808", 9223372036854775808.0}, WordCase{"0.5", 0.5},
                      WordCase{"-0.5", -0.5}, WordCase{".25", 0.25}, WordCase{"2.", 2.0},
                      WordCase{"1e-3", 1e-3}, WordCase{"+1.5", 1.5}, WordCase{"1e400", inf},
                      WordCase{"-1e400", -inf}, WordCase{"1e-400", 0.0}, WordCase{"inf", inf},
                      WordCase{"-inf", -inf}, WordCase{"Infinity", inf},
                      WordCase{"nan", std::numeric_limits<double>::quiet_NaN()},
                      WordCase{"sorvane", std::string("sorvane")},
                      WordCase{"1x", std::string("1x")}, WordCase{"0x10", std::string("0x10")},
                      WordCase{"-", std::string("-")}, WordCase{"+", std::string("+")},
                      WordCase{"++1", std::string("++1")}, WordCase{"+-1", std::string("+-1")},
                      WordCase{".", std::string(".")}, WordCase{"e5", std::string("e5")},
                      WordCase{"1 2", std::string("1 2")},
                      WordCase{"@numpoints", std::string("@numpoints")}));

} // namespace
