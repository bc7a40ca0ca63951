// Attributes: "@name value" box arguments, messages named after an
// attribute, the conversions of each attribute type, and properties.
#include "api_fixture.h"

#include <climits>
#include <cstddef>
#include <ostream>
#include <string>

using Attributes = ApiTest;

// One creation call and the state it must leave behind. A field that the arguments do not set, or
// set wrongly, is expected at its starting value: 0, 0.0 or a null mode. Only the number of
// console messages is compared here; their wording is checked by other tests.
struct box_args_case {
  const char *name;
  std::vector<ovro_atom> args;
  int32_t count;
  double gain;
  const char *mode; // null: left unset
  size_t console_errors;
};
// Cases print as their names in test listings.
inline void PrintTo(const box_args_case &c, std::ostream *os) { *os << c.name; }

class AttributeArguments : public ApiTest, public ::testing::WithParamInterface<box_args_case> {};

// A bad argument costs a console message, not the box: creation must succeed in every case, and
// the attributes given correctly must still be applied.
TEST_P(AttributeArguments, ApplyToTheNewBox) {
  const box_args_case &c = GetParam();
  probe *x = make_probe(c.args);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->count, c.count);
  EXPECT_EQ(x->gain, c.gain);
  // Symbols are compared by pointer, because gensym gives the same symbol for the same name. The
  // null case needs its own branch, as it stands for no symbol rather than for a name.
  if (c.mode == nullptr) {
    EXPECT_EQ(x->mode, nullptr);
  } else {
    EXPECT_EQ(x->mode, gensym(c.mode));
  }
  EXPECT_EQ(console.size(), c.console_errors);
}

// The less obvious rows: -7.9 is cut towards zero and gives -7, not -8, and 1 << 40 does not fit
// an int32_t, so it stops at INT32_MAX. In "@count @gain 4" the second word already starts another
// attribute, so count has no value and earns the one error, while gain becomes 4.0. In "@count 4 8
// @gain 0.5" count stays 0 instead of taking the 4, and gain is still set.
INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeArguments,
    ::testing::Values(
        box_args_case{"none", {}, 0, 0.0, nullptr, 0},
        box_args_case{"long", {sym_atom("@count"), long_atom(1024)}, 1024, 0.0, nullptr, 0},
        box_args_case{"all_three",
                      {sym_atom("@gain"), float_atom(0.5), sym_atom("@mode"), sym_atom("fast"),
                       sym_atom("@count"), long_atom(3)},
                      3,
                      0.5,
                      "fast",
                      0},
        box_args_case{"leading_words_ignored",
                      {long_atom(9), sym_atom("word"), sym_atom("@count"), long_atom(5)},
                      5,
                      0.0,
                      nullptr,
                      0},
        box_args_case{
            "float_truncated", {sym_atom("@count"), float_atom(-7.9)}, -7, 0.0, nullptr, 0},
        box_args_case{"clamped_high",
                      {sym_atom("@count"), long_atom(int64_t{1} << 40)},
                      INT32_MAX,
                      0.0,
                      nullptr,
                      0},
        box_args_case{
            "clamped_low", {sym_atom("@count"), float_atom(-1e12)}, INT32_MIN, 0.0, nullptr, 0},
        box_args_case{"long_into_float64", {sym_atom("@gain"), long_atom(2)}, 0, 2.0, nullptr, 0},
        box_args_case{"unknown_skipped",
                      {sym_atom("@bogus"), long_atom(1), sym_atom("@count"), long_atom(8)},
                      8,
                      0.0,
                      nullptr,
                      1},
        box_args_case{"missing_value_skipped",
                      {sym_atom("@count"), sym_atom("@gain"), long_atom(4)},
                      0,
                      4.0,
                      nullptr,
                      1},
        box_args_case{
            "symbol_for_long", {sym_atom("@count"), sym_atom("many")}, 0, 0.0, nullptr, 1},
        box_args_case{"number_for_symbol", {sym_atom("@mode"), long_atom(1)}, 0, 0.0, nullptr, 1},
        box_args_case{
            "two_values_refused",
            {sym_atom("@count"), long_atom(4), long_atom(8), sym_atom("@gain"), float_atom(0.5)},
            0,
            0.5,
            nullptr,
            1}),
    [](const auto &info) { return std::string(info.param.name); });

// The count goes from 10 to 0, so a message that was quietly dropped would show. The value starts
// at -1 for the same reason: the 0 read back can only have come from the getter.
TEST_F(Attributes, MessageOfTheAttributesNameSetsIt) {
  probe *x = make_probe({sym_atom("@count"), long_atom(10)});
  EXPECT_EQ(send(x, "count", {long_atom(0)}), OVRO_ERR_NONE);
  EXPECT_EQ(x->count, 0);
  EXPECT_EQ(send(x, "mode", {sym_atom("slow")}), OVRO_ERR_NONE);
  EXPECT_EQ(x->mode, gensym("slow"));
  int64_t value = -1;
  EXPECT_EQ(ovro_attr_getlong(x, "count", &value), OVRO_ERR_NONE);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(console.empty());
}

// Covers no value, a value of the wrong kind and too many values. The last must not take the first
// number: count stays 10 rather than becoming 4.
TEST_F(Attributes, BadAttributeMessagesAreRefusedAndKeepTheValue) {
  probe *x = make_probe({sym_atom("@count"), long_atom(10)});
  EXPECT_NE(send(x, "count"), OVRO_ERR_NONE);
  EXPECT_NE(send(x, "count", {sym_atom("ten")}), OVRO_ERR_NONE);
  EXPECT_NE(send(x, "count", {long_atom(4), long_atom(8)}), OVRO_ERR_NONE);
  EXPECT_EQ(x->count, 10);
  // Asserted rather than expected, since the lines below index the first three messages.
  ASSERT_EQ(console.size(), 3u);
  EXPECT_EQ(console[0], "\"count\" needs a value");
  EXPECT_EQ(console[1], "\"count\" needs a number");
  EXPECT_EQ(console[2], "\"count\" takes one value, not 2");
}

// A type mismatch and an unknown name have separate error codes, and neither may write to the
// out-variable, which keeps its 77.
TEST_F(Attributes, GetlongRefusesOtherTypesAndUnknownNames) {
  probe *x = make_probe();
  int64_t value = 77;
  EXPECT_EQ(ovro_attr_getlong(x, "gain", &value), OVRO_ERR_WRONG_TYPE);
  EXPECT_EQ(ovro_attr_getlong(x, "bogus", &value), OVRO_ERR_ABSENT);
  EXPECT_EQ(value, 77);
}

// Properties belong to the class, so no box is made. One call builds the value from a format and
// arguments, the other from text, and both are read back as plain text.
TEST_F(Attributes, PropertiesFromFormatAndText) {
  ovro_class *c = probe_class();
  EXPECT_EQ(class_attr_addattr_format(c, "count", "label", gensym("symbol"), 0, "s",
                                      gensym_tr("Number of Points")),
            OVRO_ERR_NONE);
  EXPECT_EQ(class_attr_addattr_parse(c, "count", "category", gensym("symbol"), 0,
                                     str_tr("Miscellaneous")),
            OVRO_ERR_NONE);
  EXPECT_STREQ(ovro_attr_property(c, "count", "label"), "Number of Points");
  EXPECT_STREQ(ovro_attr_property(c, "count", "category"), "Miscellaneous");
  // A property that was not set on an existing attribute reads as null.
  EXPECT_EQ(ovro_attr_property(c, "count", "basic"), nullptr);
  // A property can only be hung on an attribute the class already has.
  EXPECT_NE(class_attr_addattr_parse(c, "bogus", "basic", gensym("long"), 0, "1"), OVRO_ERR_NONE);
}

// An unsupported type and a custom setter on this type are refused when the attribute is made. A
// bad offset is refused only when the attribute is added to a class.
TEST_F(Attributes, DeclarationsThatCannotBeHonouredAreRefused) {
  EXPECT_EQ(attr_offset_new("x", gensym("int8"), 0, nullptr, nullptr, sizeof(ovro_object)),
            nullptr);
  // The unary plus turns the lambda into a plain function pointer, which reinterpret_cast needs; a
  // closure object cannot be cast this way.
  const auto setter = reinterpret_cast<ovro_method>(+[](void *) {});
  EXPECT_EQ(attr_offset_new("x", gensym("long"), 0, nullptr, setter, sizeof(ovro_object)), nullptr);
  // A field that lies outside the class's record.
  ovro_object *outside =
      attr_offset_new("outside", gensym("float64"), 0, nullptr, nullptr, sizeof(probe));
  // Creation has to succeed, as attr_offset_new is not told which class the offset is for. An
  // offset of sizeof(probe) is the first byte past the record.
  ASSERT_NE(outside, nullptr);
  EXPECT_NE(class_addattr(probe_class(), outside), OVRO_ERR_NONE);
  probe *x = make_probe();
  // The refused attribute must leave no trace: its name is not accepted as a message and is
  // missing from the list of what the box understands.
  EXPECT_NE(send(x, "outside", {float_atom(1.0)}), OVRO_ERR_NONE);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(
      console[0],
      "doesn't understand \"outside\"; it understands: bang, count, emit, gain, list, mode, open");
}

// An unknown attribute argument names the attribute most likely meant, or
// lists those the class has.
struct unknown_attribute_case {
  const char *name;
  // Written with its "@", which the expected console text leaves out.
  const char *word;
  const char *console_text;
};
inline void PrintTo(const unknown_attribute_case &c, std::ostream *os) { *os << c.name; }

class UnknownAttributeArgument : public ApiTest,
                                 public ::testing::WithParamInterface<unknown_attribute_case> {};

// The unknown word is followed by a value, so the one message is about the name and not about a
// missing value. The box is still created.
TEST_P(UnknownAttributeArgument, IsReportedWithWhatTheClassHas) {
  const unknown_attribute_case &c = GetParam();
  probe *x = make_probe({sym_atom(c.word), long_atom(1)});
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0], c.console_text);
  // The handler is given the new box as the source, although the error arises while the box is
  // being created.
  EXPECT_EQ(console_sources[0], &x->header);
}

// A suggestion replaces the list of attributes; the two do not appear together. "Count" differs
// only in case, "coumt" by one changed letter and "mod" by one missing letter. "ga" is two letters
// short of "gain", which is too far for so short a word, so the list is printed instead.
INSTANTIATE_TEST_SUITE_P(
    Attributes, UnknownAttributeArgument,
    ::testing::Values(
        unknown_attribute_case{"other_case", "@Count",
                               R"(no attribute "Count" (did you mean "count"?))"},
        unknown_attribute_case{"one_letter_off", "@coumt",
                               R"(no attribute "coumt" (did you mean "count"?))"},
        unknown_attribute_case{"letter_missing", "@mod",
                               R"(no attribute "mod" (did you mean "mode"?))"},
        unknown_attribute_case{"nothing_close", "@size",
                               R"(no attribute "size"; its attributes: count, gain, mode)"},
        // Two edits would turn any two-letter word into any other.
        unknown_attribute_case{"short_word", "@ga",
                               R"(no attribute "ga"; its attributes: count, gain, mode)"}),
    [](const auto &info) { return std::string(info.param.name); });
