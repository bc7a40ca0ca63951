// The script reader: words of a line and the value of each word.
#include "script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Checks the script reader at three levels, each from a table of cases: cutting a line into words,
// turning a word into an integer, float or symbol, and taking lines from a stream up to a size
// limit. Each level is called directly, without a patch. Further tests use a stream buffer that
// throws once its text is used up, to tell running out of memory from a read error and to check
// that no partial line is handed back.
struct SplitCase {
  std::string line;
  std::vector<std::string> words;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct; failures then show the line in quotes.
void PrintTo(const SplitCase &c, std::ostream *out) { *out << '"' << c.line << '"'; }

class SplitWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWords, GivesTheWordsBeforeAnyComment) {
  const SplitCase &c = GetParam();
  std::vector<std::string> words;
  for (std::string_view word : split_words(c.line)) {
    // Copies each view into a string of its own, so that the result can be compared with the
    // expected words.
    words.emplace_back(word);
  }
  EXPECT_EQ(words, c.words);
}

// A # starts a comment even inside a word, so "a#b c" gives only "a". Carriage return, form feed
// and vertical tab separate words just as blanks do.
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
  // The kind is compared first and ends the test on a mismatch: "2." must be a floating 2.0, not
  // the integer 2, and std::get below would throw on another kind.
  ASSERT_EQ(value.index(), c.value.index()) << "kind of " << c.word;
  // NaN is unequal to itself, so the plain comparison would fail even for a right result.
  if (const auto *number = std::get_if<double>(&c.value); number && std::isnan(*number)) {
    EXPECT_TRUE(std::isnan(std::get<double>(value)));
  } else {
    EXPECT_EQ(value, c.value);
  }
  // The two functions must agree: a word counts as a number exactly when its parsed value is not a
  // symbol.
  EXPECT_EQ(is_number_word(c.word), !std::holds_alternative<std::string>(c.value));
}

constexpr double inf = std::numeric_limits<double>::infinity();

// 9223372036854775807 is the largest int64_t; one more no longer fits and becomes a float. 1e400
// overflows to infinity and 1e-400 underflows to 0. A number must fill the whole word, so "1x" and
// "0x10" are symbols.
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

// What read_script_line gives for a text, line after line, up to and
// including the first status other than a line.
struct LineReadCase {
  std::string name;
  std::string text;
  size_t max_bytes;
  std::vector<std::string> lines;
  LineRead last;
};

void PrintTo(const LineReadCase &c, std::ostream *out) { *out << c.name; }

class ReadScriptLine : public ::testing::TestWithParam<LineReadCase> {};

TEST_P(ReadScriptLine, GivesEachLineThenTheEndOrWhyItStopped) {
  const LineReadCase &c = GetParam();
  std::istringstream in(c.text);
  std::vector<std::string> lines;
  std::string line;
  LineRead status = LineRead::line;
  // Ends at the first status other than a line, so text after an overlong line is not read by this
  // test.
  while ((status = read_script_line(in, line, c.max_bytes)) == LineRead::line) {
    lines.push_back(line);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(status, c.last);
  EXPECT_EQ(line, "") << "a failed read keeps nothing of the line";
}

// The limit of 8 counts the line without its end: "12345678" passes and "123456789" does not, even
// as a last line with no end. "\r\n" is one line end and a lone "\r" is another, so "c\r\rd" holds
// an empty line. The text with a NUL needs an explicit length, or the string would stop at that
// byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadScriptLine,
    ::testing::Values(
        LineReadCase{"empty", "", 8, {}, LineRead::end},
        LineReadCase{"one_empty_line", "\n", 8, {""}, LineRead::end},
        LineReadCase{"last_line_without_end", "a b\nc", 8, {"a b", "c"}, LineRead::end},
        LineReadCase{"crlf_line_ends", "a\r\n\r\nb\r\n", 8, {"a", "", "b"}, LineRead::end},
        LineReadCase{"cr_only_line_ends", "a b\rc\r\rd", 8, {"a b", "c", "", "d"}, LineRead::end},
        LineReadCase{"mixed_line_ends", "a\rb\nc\r\nd\n", 8, {"a", "b", "c", "d"}, LineRead::end},
        LineReadCase{
            "nul_bytes_kept", std::string("a\0b\n", 4), 8, {std::string("a\0b", 3)}, LineRead::end},
        LineReadCase{"line_at_the_limit", "12345678\nx\n", 8, {"12345678", "x"}, LineRead::end},
        LineReadCase{
            "line_over_the_limit", "ok\n123456789\nnever\n", 8, {"ok"}, LineRead::too_long},
        LineReadCase{"last_line_over_the_limit", "123456789", 8, {}, LineRead::too_long}),
    [](const ::testing::TestParamInfo<LineReadCase> &info) { return info.param.name; });

// A stream buffer that gives its text, then fails as the case asks: by
// throwing what a read that runs out of memory or fails would throw.
class FailingBuffer : public std::streambuf {
public:
  FailingBuffer(std::string text, bool out_of_memory)
      : text_(std::move(text)), out_of_memory_(out_of_memory) {
    // Set only after the text has been moved in, since the stream reads straight from the member's
    // storage.
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

protected:
  int_type underflow() override {
    if (out_of_memory_) {
      throw std::bad_alloc();
    }
    throw std::runtime_error("the device failed");
  }

private:
  std::string text_;
  bool out_of_memory_;
};

TEST(ReadScriptLineFailure, OutOfMemoryIsReportedAsSuch) {
  // "first" ends inside the buffer and reads normally. "second" has no line end, so its characters
  // are read before the failure and must then be dropped from line.
  FailingBuffer buffer("first\nsecond", true);
  std::istream in(&buffer);
  std::string line;
  EXPECT_EQ(read_script_line(in, line, 64), LineRead::line);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(read_script_line(in, line, 64), LineRead::out_of_memory);
  EXPECT_EQ(line, "");
  EXPECT_EQ(line_read_failure(LineRead::out_of_memory, 64), "out of memory");
}

TEST(ReadScriptLineFailure, AFailingStreamSetsItsBadBitAndStaysFailed) {
  FailingBuffer buffer("first\n", false);
  std::istream in(&buffer);
  std::string line;
  EXPECT_EQ(read_script_line(in, line, 64), LineRead::line);
  EXPECT_EQ(read_script_line(in, line, 64), LineRead::read_error);
  EXPECT_TRUE(in.bad());
  // Nothing clears the bad bit, so a second try must report the same error.
  EXPECT_EQ(read_script_line(in, line, 64), LineRead::read_error);
  EXPECT_EQ(line_read_failure(LineRead::read_error, 64), "read error");
}

TEST(ReadScriptLineFailure, AStreamThatIsAlreadyBadReadsNothing) {
  std::istringstream in("a line\n");
  in.setstate(std::ios::badbit);
  // Starts with old text to show that line is emptied even when nothing can be read.
  std::string line = "old";
  EXPECT_EQ(read_script_line(in, line, 64), LineRead::read_error);
  EXPECT_EQ(line, "");
}

} // namespace
