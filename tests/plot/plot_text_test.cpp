// Fitting plot texts into lines: wrapping at spaces, cutting words longer
// than a line, and shortening with the count of words left out.
#include "plot_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// width is the most characters in a line and lines the most lines; fitted may hold fewer, down to
// none for an empty text.
struct FitCase {
  const char *name;
  const char *text;
  size_t width;
  size_t lines;
  std::vector<std::string> fitted;
};

class FitText : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitText, FitsTheLinesAndSaysWhatIsLeftOut) {
  const FitCase &c = GetParam();
  const std::vector<std::string> fitted = fit_text(c.text, c.width, c.lines);
  EXPECT_EQ(fitted, c.fitted);
  // Checks the limits on the result itself, so a row whose expected lines break its own width or
  // line count fails too.
  EXPECT_LE(fitted.size(), c.lines);
  for (const std::string &line : fitted) {
    EXPECT_LE(line.size(), c.width) << line;
  }
}

// The note counts towards the width: "w1 w2 ... (10 more words)" is 5 + 1 + 3 + 1 + 15 = 25
// characters, just the width given, so a third word would not fit. In NoWordFits the note takes 18
// of 20, which leaves no room for a word of ten. At width 3 the note itself cannot fit, and ccc is
// dropped without one.
INSTANTIATE_TEST_SUITE_P(
    Texts, FitText,
    ::testing::Values(
        FitCase{"Fits", "box f: list 1 2", 20, 2, {"box f: list 1 2"}},
        FitCase{"Empty", "", 20, 2, {}},
        FitCase{"WrapsAtSpaces", "aaa bbb ccc ddd", 8, 2, {"aaa bbb", "ccc ddd"}},
        FitCase{"RunsOfSpacesAreOne", "aaa   bbb", 20, 1, {"aaa bbb"}},
        FitCase{"CutsALongWord", "abcdefghij", 4, 3, {"abcd", "efgh", "ij"}},
        FitCase{"ShortensWithTheCount",
                "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12",
                25,
                1,
                {"w1 w2 ... (10 more words)"}},
        FitCase{
            "OneWordLeftOut", "aaaa bbbbbbbbbbbbbbbbbbbbbbbbb", 24, 1, {"aaaa ... (1 more word)"}},
        FitCase{"NoWordFits", "aaaaaaaaaa bbbbbbbbbb c", 20, 1, {"... (3 more words)"}},
        FitCase{"TheNoteOnALineOfItsOwn",
                "aaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbb cccc",
                20,
                2,
                {"aaaaaaaaaaaaaaaaaaaa", "... (2 more words)"}},
        FitCase{"TooNarrowForTheNote", "aaa bbb ccc", 3, 2, {"aaa", "bbb"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
