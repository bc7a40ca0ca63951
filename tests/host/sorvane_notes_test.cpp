// The texts of the host's notes on a sorvane box's input, from the pure
// functions that make them: which words, lists, dictionaries and numpoints
// values get a note, and what the note advises. End-to-end runs of the notes
// through ovro-host, with their line numbers and --quiet, are in
// end_to_end_test.cpp.
#include "sorvane_notes.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// GoogleTest finds this overload by argument-dependent lookup, because the case structs live in
// the same unnamed namespace. Without it, a failing case would be printed as raw bytes. The
// constraint limits it to types with a name member, so other types declared in this namespace keep
// GoogleTest's own printing.
template <typename Case>
requires requires(const Case &c) { c.name; }
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The returned string becomes the last part of the test's full name, as in
// Cases/WordNotes.NoteOnlyNumberLikeSymbols/decimal_comma. GoogleTest accepts only letters, digits
// and underscores there and stops the program on a duplicate, so the names within one
// instantiation must be unique and free of spaces and hyphens.
const auto case_name = [](const auto &info) { return std::string(info.param.name); };

// ---- words -----------------------------------------------------------------

struct WordCase {
  const char *name;
  // Serves both as the input and as the quoted start of the expected note, so a case spells out
  // only the advice that follows.
  const char *word;
  std::optional<std::string> advice; // the end of the note, or no note
};

// The plain TEST further down can share this suite name: the parameterised tests are registered as
// Cases/WordNotes, the plain one as WordNotes.
class WordNotes : public ::testing::TestWithParam<WordCase> {};

// Each word is passed as a list of one, and the whole note is compared, so a change to the fixed
// middle part of the sentence fails every case that expects advice.
TEST_P(WordNotes, NoteOnlyNumberLikeSymbols) {
  const WordCase &c = GetParam();
  const std::vector<std::string_view> words{c.word};
  const std::vector<std::string> notes = sorvane_word_notes(words);
  // The early return matters: the comparison below dereferences advice, which is undefined for an
  // empty optional.
  if (!c.advice) {
    // The streamed front() is evaluated only when the check fails, which means that notes is not
    // empty, so it never reads from an empty vector.
    EXPECT_TRUE(notes.empty()) << notes.front();
    return;
  }
  // An ASSERT, not an EXPECT, because notes[0] must not be read when no note came back; a failure
  // leaves the test here.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "\"" + std::string(c.word) +
                          "\" is not a number: it is sent as a symbol, which the box takes as 0; " +
                          *c.advice);
}

// The near pairs fix where one kind of advice gives way to another. A single comma, as in 1,5, is
// read as a decimal comma and rewritten to 1.5, but 1,5,2 is split into the number 1 and the rest
// ",5,2". Likewise .5.5 gives the number .5 and the rest ".5". 0x1p is reported as hexadecimal,
// not as 0 followed by letters. -inf counts as a number, and a lone point gets no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordNotes,
    ::testing::Values(
        WordCase{"trailing_letter", "-0.5a",
                 "it has \"a\" after the number -0.5: write the "
                 "number alone"},
        WordCase{"decimal_comma", "1,5", "decimals take a point: write 1.5"},
        WordCase{"hexadecimal", "0x1p", "hexadecimal numbers are not read: write it in decimal"},
        WordCase{"bare_exponent", "1e", "it has \"e\" after the number 1: write the number alone"},
        WordCase{"leading_point", ".5.5",
                 "it has \".5\" after the number .5: write the number "
                 "alone"},
        WordCase{"two_commas", "1,5,2",
                 "it has \",5,2\" after the number 1: write the number "
                 "alone"},
        WordCase{"number", "0.5", std::nullopt}, WordCase{"infinity", "-inf", std::nullopt},
        WordCase{"word", "lowpass", std::nullopt},
        WordCase{"attribute_name", "@numpoints", std::nullopt},
        WordCase{"lone_point", ".", std::nullopt}),
    case_name);

// Seven of the nine words look like numbers, 1,1 to 1,7, while 0 is a number and x is a plain
// word. The first five of the seven get a note each, in input order, and 1,6 and 1,7 are only
// counted, which makes six notes.
TEST(WordNotes, AListOfManyGetsFiveAndACount) {
  const std::vector<std::string_view> words{"1,1", "0",   "1,2", "1,3", "x",
                                            "1,4", "1,5", "1,6", "1,7"};
  const std::vector<std::string> notes = sorvane_word_notes(words);
  // Guards the reads at indexes 4 and 5 below.
  ASSERT_EQ(notes.size(), 6u);
  // Index 4 holds 1,5, the fifth number-like word, although it is the seventh word of the list:
  // words without a note use up none of the five places.
  EXPECT_TRUE(notes[4].starts_with("\"1,5\" is not a number")) << notes[4];
  EXPECT_EQ(notes[5], "and 2 words more that look like numbers but are not");
}

// ---- keys ------------------------------------------------------------------

struct KeyCase {
  const char *name;
  const char *key;
  const char *closest; // empty when none is close
};

class ClosestKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ClosestKey, IsTheKeyMostLikelyMeant) {
  EXPECT_EQ(sorvane_closest_key(GetParam().key), GetParam().closest);
}

// Two kinds of match are covered. Misspellings are one letter away from the key, as denomintor
// lacks one a and pole lacks the s. The SciPy letters b, a, k, z and p share little with the keys
// they stand for, so each has its own case. The letter q shows that a single letter is not matched
// merely for being short.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosestKey,
    ::testing::Values(KeyCase{"american_spelling", "zeros", "zeroes"},
                      KeyCase{"typo", "denomintor", "denominator"},
                      KeyCase{"scipy_b", "b", "numerator"}, KeyCase{"scipy_a", "a", "denominator"},
                      KeyCase{"scipy_k", "k", "gain"}, KeyCase{"scipy_z", "z", "zeroes"},
                      KeyCase{"scipy_p", "p", "poles"}, KeyCase{"singular", "pole", "poles"},
                      KeyCase{"unrelated", "comment", ""}, KeyCase{"short_unrelated", "q", ""}),
    case_name);

// ---- messages ----------------------------------------------------------------

struct MessageCase {
  const char *name;
  // Decides which of the other fields count: the list cases expect no complaint about a dictionary
  // although registered is false in them.
  const char *selector;
  // The C++ type of each element matters: 1.0 makes a float, int64_t{1} an integer and std::string
  // a symbol. One SciPy row mixes an integer a0 with floats to show that it is still recognised as
  // 1.
  std::vector<Value> arguments;
  const char *dictionary; // JSON text of the dictionary named, or null
  // True with a null dictionary means that the name exists but its contents are not known here;
  // that case expects no note, whereas false gives the note that nothing is registered.
  bool registered;
  // Compared as a whole vector, so number and order count: the note on poles comes before the one
  // on zeroes, even when the JSON text has zeroes first.
  std::vector<std::string> notes;
};

class MessageNotes : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageNotes, SayWhatTheBoxDidAndWhatToDo) {
  const MessageCase &c = GetParam();
  // Declared outside the if because named keeps only a pointer to it; it must still exist when the
  // notes are made below.
  std::vector<DictionaryEntry> entries;
  NamedDictionary named{c.registered, nullptr};
  // With no JSON text the pointer stays null, which keeps unknown contents apart from a dictionary
  // that was read and holds no entries.
  if (c.dictionary != nullptr) {
    entries = parse_json_dictionary(c.dictionary);
    named.entries = &entries;
  }
  EXPECT_EQ(sorvane_message_notes(c.selector, c.arguments, named), c.notes);
}

// Ends just before the count, so that a case appends the number of values received and what
// follows from it. It is a std::string because two plain literals cannot be joined with +.
const std::string list_rule = "a list to the box is five numbers b0 b1 b2 a1 a2, the biquad (b0 + "
                              "b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); this one has ";
// The name d is part of the text, so a case that expects this note must also send d as its
// argument.
const std::string no_dictionary =
    "no dictionary \"d\" is registered, and the box ignored the message; register it first with "
    "\"dict d FILE.json\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageNotes,
    ::testing::Values(
        MessageCase{"list_of_five", "list", {1.0, 0.0, 0.0, 0.0, 0.0}, nullptr, false, {}},
        MessageCase{"list_of_four",
                    "list",
                    {1.0, 0.0, 0.0, 0.0},
                    nullptr,
                    false,
                    {list_rule + "4, and the box ignored it"}},
        MessageCase{"scipy_row",
                    "list",
                    {1.0, 2.0, 1.0, 2.0, -1.0, 0.5},
                    nullptr,
                    false,
                    {list_rule + "6, and the box ignored it. A SciPy row b0 b1 b2 a0 a1 a2 has "
                                 "six: leave a0 out after dividing the others by it: 0.5 1 0.5 "
                                 "-0.5 0.25"}},
        MessageCase{"scipy_row_normalised",
                    "list",
                    {1.0, 0.0, 0.0, int64_t{1}, -0.5, 0.0},
                    nullptr,
                    false,
                    {list_rule + "6, and the box ignored it. A SciPy row b0 b1 b2 a0 a1 a2 has "
                                 "six: leave a0 out: 1 0 0 -0.5 0"}},
        MessageCase{"no_such_dictionary",
                    "dictionary",
                    {std::string("d")},
                    nullptr,
                    false,
                    {no_dictionary}},
        MessageCase{"registered_elsewhere", "dictionary", {std::string("d")}, nullptr, true, {}},
        MessageCase{"good_dictionary",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "numerator": [1], "denominator": [1, -0.5]})",
                    true,
                    {}},
        MessageCase{"no_schema",
                    "dictionary",
                    {std::string("d")},
                    R"({"numerator": [1], "denominator": [1]})",
                    true,
                    {"dictionary \"d\" has no \"schema\", and the box reads only the schema "
                     "\"draskel\": it ignored the dictionary; write \"schema\": \"draskel\" if "
                     "it holds a filter for the box"}},
        MessageCase{"other_schema",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "butter", "numerator": [1], "denominator": [1]})",
                    true,
                    {"the \"schema\" of dictionary \"d\" is \"butter\", and the box reads only "
                     "the schema \"draskel\": it ignored the dictionary; write \"schema\": "
                     "\"draskel\" if it holds a filter for the box"}},
        MessageCase{"misspelt_key_refused",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "numerator": [1], "denomintor": [1, -0.5]})",
                    true,
                    {"dictionary \"d\": the box does not read the key(s) \"denomintor\" (did "
                     "you mean \"denominator\"?); it holds neither form completely, so the box "
                     "refused it: the coefficient form lacks \"denominator\", the zero-pole "
                     "form lacks \"gain\", \"zeroes\" and \"poles\""}},
        MessageCase{
            "unread_key_beside_a_complete_form",
            "dictionary",
            {std::string("d")},
            R"({"schema": "draskel", "numerator": [1], "denominator": [1], "zeros": [0, 0]})",
            true,
            {"dictionary \"d\": the box does not read the key(s) \"zeros\" (did you mean "
             "\"zeroes\"?); it holds the coefficient form completely (numerator and "
             "denominator); the zero-pole form lacks \"gain\", \"zeroes\" and "
             "\"poles\""}},
        MessageCase{"gain_in_an_array",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "gain": [2], "zeroes": [0, 0], "poles": [0, 0]})",
                    true,
                    {"dictionary \"d\": it holds neither form completely, so the box refused "
                     "it: the coefficient form lacks \"numerator\" and \"denominator\", the "
                     "zero-pole form lacks \"gain\" as one number"}},
        MessageCase{"unnormalised_denominator",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "numerator": [1], "denominator": [2, -1]})",
                    true,
                    {"dictionary \"d\": the denominator starts with 2, not 1: magnitude and "
                     "phase divide by [2, -1] as stored, while the impulse and step responses "
                     "run the recursion of [1, -1] (a[0] taken as 1); for one filter in every "
                     "list, divide every coefficient by 2: \"numerator\": [0.5], "
                     "\"denominator\": [1, -0.5]"}},
        MessageCase{"denominator_starting_with_0",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "numerator": [1], "denominator": [0, 1]})",
                    true,
                    {"dictionary \"d\": the denominator starts with 0, not 1: magnitude and "
                     "phase divide by [0, 1] as stored, while the impulse and step responses "
                     "run the recursion of [1, 1] (a[0] taken as 1); give a denominator whose "
                     "first value is a finite number other than 0"}},
        MessageCase{"own_coefficients_unnormalised",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "gain": 1, "zeroes": [-1, 0], "poles": [0.5, 0],
                        "numerator": [1, 1], "denominator": [2, -1]})",
                    true,
                    {"dictionary \"d\": the denominator starts with 2, not 1: magnitude and "
                     "phase come from the zeroes and poles, while the impulse and step "
                     "responses run the recursion of [1, -1] (a[0] taken as 1); for one filter "
                     "in every list, divide every coefficient by 2: \"numerator\": [0.5, 0.5], "
                     "\"denominator\": [1, -0.5]"}},
        MessageCase{"expanded_coefficients_are_not_noted",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "gain": 1, "zeroes": [-1, 0], "poles": [0.5, 0],
                        "numerator": [1], "denominator": [2, -1]})",
                    true,
                    {}},
        MessageCase{"more_zeroes_than_poles",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0, -1, 0, 0.5, 0],
                        "poles": [0.5, 0.5, 0.5, -0.5]})",
                    true,
                    {"dictionary \"d\": it has 3 zeroes but 2 poles: the box uses the first 2 "
                     "zeroes and not the last 1; to use them all, add 1 pole at z = 0 (0, 0 in "
                     "\"poles\" for each), which only delays the response"}},
        MessageCase{"as_many_zeroes_as_poles",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0], "poles": [0.5, 0]})",
                    true,
                    {}},
        MessageCase{"odd_root_values",
                    "dictionary",
                    {std::string("d")},
                    R"({"schema": "draskel", "gain": 1, "zeroes": [1, 0, -1],
                        "poles": [0.5, 0.5, 0.5, -0.5, 0.3]})",
                    true,
                    {"dictionary \"d\": \"poles\" holds 5 values, real and imaginary parts in "
                     "pairs: the box drops the last one; give both parts of every pole (0 for a "
                     "real one)",
                     "dictionary \"d\": \"zeroes\" holds 3 values, real and imaginary parts in "
                     "pairs: the box drops the last one; give both parts of every zero (0 for a "
                     "real one)"}}),
    case_name);

// ---- numpoints ---------------------------------------------------------------

struct PointsCase {
  const char *name;
  // Signed and wider than the limit, so that cases can go below 0 and above 32767.
  int64_t numpoints;
  std::optional<std::string> note;
};

class NumpointsNotes : public ::testing::TestWithParam<PointsCase> {};

// Comparing two optionals covers both outcomes in one check: an absent note equals only an absent
// note, so no branch is needed as for the words.
TEST_P(NumpointsNotes, OnlyOutsideWhatAListCarries) {
  EXPECT_EQ(sorvane_numpoints_note(GetParam().numpoints), GetParam().note);
}

// The cases sit on both edges of the silent range, 0 to 32767. One step above, at 32768, lists are
// cut to 32767 values; one step below, at -1, they are empty. Zero gets no note, although the
// advice for negative values recommends starting from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumpointsNotes,
    ::testing::Values(PointsCase{"zero", 0, std::nullopt}, PointsCase{"most", 32767, std::nullopt},
                      PointsCase{"above", 32768,
                                 "numpoints 32768 is above 32767, the most one list carries: "
                                 "every list has 32767 values"},
                      PointsCase{"below", -1,
                                 "numpoints -1 is below 0: every list is empty; give a number of "
                                 "points from 1 to 32767"}),
    case_name);

// ---- dictionary files ----------------------------------------------------------

struct FileCase {
  const char *name;
  // A text containing a closing parenthesis followed by a quote, as in "(0.5+0.5j)", would end an
  // ordinary R"( literal early, so the case with it uses the delimiter j.
  const char *json;
  // One note for each key concerned, in the order the keys have in the JSON text: numerator before
  // denominator, and zeroes before poles.
  std::vector<std::string> notes;
};

class FileNotes : public ::testing::TestWithParam<FileCase> {};

// Goes through the same JSON parser as the message cases, so what is checked is parser and notes
// together: a number in quotes must still be recognisable as a string after parsing.
TEST_P(FileNotes, FindNumbersWrittenAsStrings) {
  EXPECT_EQ(sorvane_dictionary_file_notes(parse_json_dictionary(GetParam().json)),
            GetParam().notes);
}

// The suggested list repeats the whole array, not only the strings: [1, "-0.5"] counts one string
// but advises [1, -0.5]. A complex root becomes two values, so 1e-3+2e-3j gives 0.001, 0.002,
// where the minus signs belong to the exponents, and -j gives 0, -1. Complex coefficients get no
// rewritten list, as only real ones are accepted. Strings such as "1" under schema or topology,
// and "nan" or "-inf" among coefficients, get no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNotes,
    ::testing::Values(
        FileCase{"numbers", R"({"schema": "draskel", "numerator": [1], "denominator": [1]})", {}},
        FileCase{"non_finite_numbers_read_as_floats",
                 R"({"numerator": [1, "nan", "-inf"], "denominator": [1]})",
                 {}},
        FileCase{"strings_under_other_keys", R"({"schema": "1", "topology": ["2"]})", {}},
        FileCase{"numbers_as_strings",
                 R"({"numerator": ["1", "0.5"], "denominator": [1, "-0.5"]})",
                 {"key \"numerator\" holds 2 numbers written as strings (\"1\", \"0.5\"), which "
                  "a sorvane box takes as 0: write [1, 0.5] without quotes",
                  "key \"denominator\" holds 1 number written as a string (\"-0.5\"), which a "
                  "sorvane box takes as 0: write [1, -0.5] without quotes"}},
        FileCase{"gain_as_a_string",
                 R"({"gain": "2"})",
                 {"key \"gain\" holds 1 number written as a string (\"2\"), which a sorvane box "
                  "does not read as a gain: write 2 without quotes"}},
        FileCase{"complex_strings",
                 R"j({"zeroes": ["1+0j", "-1-0j"], "poles": ["(0.5+0.5j)", "0.5-0.5j"]})j",
                 {"key \"zeroes\" holds 2 complex numbers written as strings (\"1+0j\", "
                  "\"-1-0j\"), which a sorvane box takes as 0: write the real and imaginary "
                  "parts in turn, without quotes: [1, 0, -1, 0]",
                  "key \"poles\" holds 2 complex numbers written as strings (\"(0.5+0.5j)\", "
                  "\"0.5-0.5j\"), which a sorvane box takes as 0: write the real and imaginary "
                  "parts in turn, without quotes: [0.5, 0.5, 0.5, -0.5]"}},
        FileCase{"imaginary_and_exponent",
                 R"({"poles": ["1e-3+2e-3j", "-j"]})",
                 {"key \"poles\" holds 2 complex numbers written as strings (\"1e-3+2e-3j\", "
                  "\"-j\"), which a sorvane box takes as 0: write the real and imaginary parts "
                  "in turn, without quotes: [0.001, 0.002, 0, -1]"}},
        FileCase{"complex_coefficients",
                 R"({"numerator": ["1+2j"]})",
                 {"key \"numerator\" holds 1 complex number written as a string (\"1+2j\"), "
                  "which a sorvane box takes as 0: coefficients are real numbers, written "
                  "without quotes"}}),
    case_name);

} // namespace
