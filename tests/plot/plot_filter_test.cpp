// The filter of a message as the host knows it: the box's reading of list
// words and of script dictionaries in either form, the zeroes and poles at
// the origin that unequal polynomial lengths give, and the reasons given
// where there is no filter to show.
#include "plot_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Wraps each double as a Value, in order, so that a case can write an array's content as plain
// numbers.
std::vector<Value> numbers(const std::vector<double> &values) {
  return {values.begin(), values.end()};
}

// Takes a copy and orders it by real, then imaginary part, since std::complex has no operator<.
// Both sides of a comparison go through it, so a case may list its roots in any order.
std::vector<Complex> sorted(std::vector<Complex> roots) {
  std::sort(roots.begin(), roots.end(), [](Complex a, Complex b) {
    return std::pair(a.real(), a.imag()) < std::pair(b.real(), b.imag());
  });
  return roots;
}

// The marks as roots, each as often as its count says.
void expect_roots(const std::vector<RootMark> &marks, const std::vector<Complex> &expected) {
  // A mark of value -1 and count 2 becomes two entries of -1, so the comparison covers the counts
  // but not how the roots were grouped into marks.
  std::vector<Complex> found;
  for (const RootMark &mark : marks) {
    found.insert(found.end(), static_cast<size_t>(mark.count), mark.value);
  }
  const std::vector<Complex> a = sorted(found);
  const std::vector<Complex> b = sorted(expected);
  // The loop below indexes both lists by the size of one, so unequal sizes must stop here. The
  // assertion returns from this helper only: after a mismatch in the zeroes the test still goes on
  // to the poles.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // The distance in the complex plane takes in errors of the real and the imaginary part
    // together; the limit is absolute, whatever the size of the root.
    EXPECT_NEAR(std::abs(a[i] - b[i]), 0, 1e-9) << i << ": " << a[i];
  }
}

struct FilterCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and made of
  // letters and digits.
  const char *name;
  const char *message;
  // nullopt leaves the message without a dictionary, while an empty vector is a dictionary without
  // entries, as in OtherSchema, which must give the reason about the schema.
  std::optional<std::vector<DictionaryEntry>> dictionary;
  // A repeated root is written as often as it occurs: {0, 0} is a double zero at the origin. Plain
  // numbers are real roots, inner pairs are real and imaginary part.
  std::vector<Complex> zeroes;
  std::vector<Complex> poles;
  const char *unknown; // part of the reason, "" when the roots are known
};

class KnownFilterOf : public ::testing::TestWithParam<FilterCase> {};

TEST_P(KnownFilterOf, MessageGivesTheBoxsRoots) {
  const FilterCase &c = GetParam();
  SentList sent;
  sent.message = c.message;
  // Without entries in the case, sent.dictionary keeps its default.
  if (c.dictionary) {
    sent.dictionary = std::make_shared<const DictionaryEntries>(*c.dictionary);
  }
  const KnownFilter filter = known_filter(sent);
  // An empty text picks the check of the roots; with any other text the zeroes and poles of the
  // case are not looked at.
  if (std::string(c.unknown).empty()) {
    // Must be fatal, as the next lines dereference the optional. On failure it prints the reason
    // that was given instead of roots.
    ASSERT_TRUE(filter.roots.has_value()) << filter.unknown;
    expect_roots(filter.roots->zeroes, c.zeroes);
    expect_roots(filter.roots->poles, c.poles);
    return;
  }
  EXPECT_FALSE(filter.roots.has_value());
  // Looks for a part of the reason, so the words around it may change without breaking the case.
  EXPECT_NE(filter.unknown.find(c.unknown), std::string::npos) << filter.unknown;
}

// The flag false marks a lone value. single("gain", 1.0) and array("gain", numbers({1})) hold one
// number each and differ in the flag alone, which is what GainThatIsNoNumber relies on.
DictionaryEntry single(const char *key, Value value) { return {key, {std::move(value)}, false}; }
DictionaryEntry array(const char *key, std::vector<Value> values) {
  return {key, std::move(values), true};
}

// Puts the schema entry in front of the given ones, so that a case names only the entries it is
// about.
std::vector<DictionaryEntry> draskel(std::vector<DictionaryEntry> entries) {
  entries.insert(entries.begin(), single("schema", std::string("draskel")));
  return entries;
}

// Five list numbers are three numerator coefficients, then two of a denominator that starts with
// 1: 1 0 -1 0 0.25 is z^2 - 1 over z^2 + 0.25, with zeroes at 1 and -1 and poles at 0.5i and
// -0.5i. Zeroes and poles in a dictionary are pairs of real and imaginary part. Coefficients of
// unequal length are filled up at the origin: 1 over 1, -0.5 is z / (z - 0.5), which has a zero at
// 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, KnownFilterOf,
    ::testing::Values(
        FilterCase{"List", "list 1 0 -1 0 0.25", std::nullopt, {-1, 1}, {{0, 0.5}, {0, -0.5}}, ""},
        // A symbol counts as 0, as the box's atom_getfloat reads it.
        FilterCase{"ListWithASymbol", "list 1 x 0 0 0", std::nullopt, {0, 0}, {0, 0}, ""},
        FilterCase{"ListOfOtherLength", "list 1 0 0 0", std::nullopt, {}, {}, "does not know"},
        FilterCase{"ZeroPole",
                   "dictionary zp",
                   draskel({single("gain", 2.0), array("zeroes", numbers({-1, 0})),
                            array("poles", numbers({0.5, 0}))}),
                   {-1},
                   {0.5},
                   ""},
        // Five pole values are two poles; of three zero values one zero is
        // stored, and only the stored zeroes are roots.
        FilterCase{"OddPoleValuesAndFewerZeroes",
                   "dictionary zp",
                   draskel({single("gain", int64_t{1}), array("zeroes", numbers({-1, 0, 7})),
                            array("poles", numbers({0.5, 0.5, 0.5, -0.5, 9}))}),
                   {-1},
                   {{0.5, 0.5}, {0.5, -0.5}},
                   ""},
        // Both forms: the zeroes and poles decide, as they do magnitude and phase.
        FilterCase{"BothForms",
                   "dictionary both",
                   draskel({single("gain", 1.0), array("zeroes", numbers({0, 1, 0, -1})),
                            array("poles", numbers({0, 0.9, 0, -0.9})),
                            array("numerator", numbers({1, 0, 3})),
                            array("denominator", numbers({1, 0, 0}))}),
                   {{0, 1}, {0, -1}},
                   {{0, 0.9}, {0, -0.9}},
                   ""},
        // A gain that is an array is no zero-pole form: the coefficients decide.
        FilterCase{"GainThatIsNoNumber",
                   "dictionary c",
                   draskel({array("gain", numbers({1})), array("zeroes", numbers({0, 1})),
                            array("poles", numbers({0, 0.5})), array("numerator", numbers({1, -2})),
                            array("denominator", numbers({1}))}),
                   {2},
                   {0},
                   ""},
        FilterCase{"Coefficients",
                   "dictionary c",
                   draskel({array("numerator", numbers({1, -6, 11, -6})),
                            array("denominator", {int64_t{1}})}),
                   {1, 2, 3},
                   {0, 0, 0},
                   ""},
        FilterCase{
            "ShorterNumerator",
            "dictionary c",
            draskel({array("numerator", numbers({1})), array("denominator", numbers({1, -0.5}))}),
            {0},
            {0.5},
            ""},
        FilterCase{"OtherSchema",
                   "dictionary c",
                   std::vector<DictionaryEntry>{},
                   {},
                   {},
                   "not of the draskel schema"},
        FilterCase{"IncompleteDictionary",
                   "dictionary c",
                   draskel({array("numerator", numbers({1}))}),
                   {},
                   {},
                   "neither form"},
        FilterCase{"NotFiniteRoots",
                   "dictionary zp",
                   draskel({single("gain", 1.0), array("zeroes", numbers({INFINITY, 0})),
                            array("poles", numbers({0, 0}))}),
                   {},
                   {},
                   "not finite"},
        FilterCase{"NotFiniteCoefficients", "list 1 nan 0 0 0", std::nullopt, {}, {}, "not finite"},
        FilterCase{"ZeroDenominator",
                   "dictionary c",
                   draskel({array("numerator", numbers({1})), array("denominator", numbers({0}))}),
                   {},
                   {},
                   "denominator is zero"},
        FilterCase{
            "TestFilterFloat", "buttertest_float", std::nullopt, {}, {}, "built into the box"},
        FilterCase{"OtherMessage", "numpoints 8", std::nullopt, {}, {}, "does not know"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CoefficientRoots, TooManyRootsAreNotSought) {
  // most_roots + 2 coefficients make a polynomial of degree most_roots + 1, one root above the
  // limit.
  std::vector<double> numerator(most_roots + 2, 0.0);
  // Both ends must be nonzero: zeroes in front would lower the degree, and zeroes at the back are
  // roots at exactly 0 that need no search.
  numerator.front() = 1;
  numerator.back() = 1;
  const KnownFilter filter = coefficient_roots(numerator, {1});
  EXPECT_FALSE(filter.roots.has_value());
  EXPECT_NE(filter.unknown.find("more than"), std::string::npos) << filter.unknown;
}

} // namespace
