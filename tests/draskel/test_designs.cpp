// The dictionaries and sections that each design message of a draskel box
// gives, against the design library called directly: the keys in order, the
// zero-pole form as a sorvane box reads it, the coefficient form and the
// cascade, and the order in which the outlets send.
#include "draskel_fixture.h"

#include "design/biquad_sections.h"
#include "design/coefficient_expansion.h"
#include "design/fir_design.h"
#include "design/iir_design.h"

#include <charconv>
#include <complex>
#include <string>
#include <vector>

namespace {

// Script words as atoms: whole numbers long, other numbers float, the rest symbols.
std::vector<ovro_atom> atoms_of(const std::vector<std::string> &words) {
  std::vector<ovro_atom> atoms;
  for (const std::string &word : words) {
    ovro_atom atom;
    int64_t whole = 0;
    double number = 0;
    const char *end = word.data() + word.size();
    // The integer parse goes first because the float parse would accept "4" too, and a parse
    // counts only if it uses up the word. "4" becomes a long; "6.0" stops the integer parse at the
    // dot and becomes a float; "lowpass" fails both and becomes a symbol.
    if (auto [last, error] = std::from_chars(word.data(), end, whole);
        error == std::errc{} && last == end) {
      atom_setlong(&atom, whole);
    } else if (auto [last2, error2] = std::from_chars(word.data(), end, number);
               error2 == std::errc{} && last2 == end) {
      atom_setfloat(&atom, number);
    } else {
      atom_setsym(&atom, gensym(word.c_str()));
    }
    atoms.push_back(atom);
  }
  return atoms;
}

std::vector<double> interleaved(const std::vector<std::complex<double>> &roots) {
  std::vector<double> values;
  for (const std::complex<double> root : roots) {
    values.push_back(root.real());
    values.push_back(root.imag());
  }
  return values;
}

// The order is b0 b1 b2 a1 a2, as outlet 1 sends it. a0 is left out, so a comparison of these
// lists says nothing about it.
std::vector<std::vector<double>> section_lists(const std::vector<biquad_section> &sections) {
  std::vector<std::vector<double>> lists;
  for (const biquad_section &s : sections) {
    lists.push_back({s.b[0], s.b[1], s.b[2], s.a[1], s.a[2]});
  }
  return lists;
}

// The order counts: keys() returns the names in the dictionary's entry order, and the vectors are
// compared element by element.
const std::vector<std::string> all_keys{"schema", "response", "topology",  "ripple",     "gain",
                                        "zeroes", "poles",    "numerator", "denominator"};
// The same order without gain, zeroes and poles, for filters that are written in coefficient form
// only.
const std::vector<std::string> coefficient_keys{"schema", "response",  "topology",
                                                "ripple", "numerator", "denominator"};

// States one design twice: words are the arguments of the message, request is what the box should
// make of them. The name serves as the box's dictionary name and as the test's suffix, so it has
// to be unique and may hold only letters, digits and underscores.
struct IirCase {
  const char *name;
  const char *selector;
  std::vector<std::string> words;
  iir_request request;
  // The number expected under the ripple key. It equals the decibels of the request, and is 0 for
  // Butterworth, whose message has no such argument.
  double ripple;
};

// GoogleTest builds a new fixture object for each case, so sent starts out empty every time.
class DraskelIir : public DraskelBox, public ::testing::WithParamInterface<IirCase> {};

TEST_P(DraskelIir, WritesTheDesignAsSorvaneReadsIt) {
  const IirCase &c = GetParam();
  void *box = make_box(c.name);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(send(box, c.selector, atoms_of(c.words)), OVRO_ERR_NONE);
  // console.front() is evaluated only when the check fails, that is, when there is a line to show.
  EXPECT_TRUE(console.empty()) << console.front();

  // The reference comes from the same library functions on the same doubles, so the comparisons
  // below are exact. A value that lost bits on its way through the box or the dictionary would
  // fail them.
  const zpk_design design = design_iir(c.request);
  const coefficient_design coefficients = expand_design(design);
  const auto entries = registered(c.name);
  // Has to be an ASSERT, since the lines below dereference the optional.
  ASSERT_TRUE(entries);
  EXPECT_EQ(keys(*entries), all_keys);
  EXPECT_EQ(symbol(*entries, "schema"), "draskel");
  EXPECT_EQ(symbol(*entries, "response"), c.words[0]);
  EXPECT_EQ(symbol(*entries, "topology"), c.selector);
  EXPECT_EQ(numbers(*entries, "ripple"), std::vector<double>{c.ripple});
  EXPECT_EQ(numbers(*entries, "gain"), std::vector<double>{design.gain});
  EXPECT_EQ(numbers(*entries, "zeroes"), interleaved(design.zeroes));
  EXPECT_EQ(numbers(*entries, "poles"), interleaved(design.poles));
  // A sorvane box uses poles / 2 + 1 coefficients of each array and as many
  // zeroes as poles.
  const size_t n = numbers(*entries, "poles").size() / 2 + 1;
  EXPECT_EQ(numbers(*entries, "zeroes").size(), numbers(*entries, "poles").size());
  EXPECT_EQ(numbers(*entries, "numerator"), coefficients.numerator);
  EXPECT_EQ(numbers(*entries, "denominator"), coefficients.denominator);
  // In butter_stop, order 3 becomes 6 poles because a band stop doubles the order: 12 numbers, so
  // n is 7 and both arrays need 7 coefficients.
  EXPECT_EQ(numbers(*entries, "numerator").size(), n);
  EXPECT_EQ(numbers(*entries, "denominator").size(), n);

  // One list goes out per section, and lists_from keeps the order of sending, so this checks the
  // order of the sections as well as their values.
  EXPECT_EQ(lists_from(1), section_lists(zpk_to_sections(design)));
  ASSERT_FALSE(sent.empty());
  // The dictionary message has to be the last one sent: when a receiver gets it, the section lists
  // have already gone out.
  EXPECT_EQ(sent.back().outlet, 0);
  EXPECT_EQ(sent.back().selector, "dictionary");
  ASSERT_EQ(sent.back().atoms.size(), 1u);
  // The message carries the name under which the dictionary is registered, not its contents.
  EXPECT_STREQ(sent.back().atoms[0].value.s->name, c.name);
}

using F = iir_family;
using R = filter_response;
// Words and request have to be changed together. For cheby1_band the words give order 4, 1 dB and
// the edges 0.2 and 0.4, and the request repeats them as 4, 1, {0.2, 0.4}. A response with a
// single edge has 0 as its second one. cheby1_float_order sends its order as the float 6.0, which
// has to count as 6.
INSTANTIATE_TEST_SUITE_P(Designs, DraskelIir,
                         ::testing::Values(IirCase{"butter_low",
                                                   "butterworth",
                                                   {"lowpass", "4", "0.2"},
                                                   {F::butterworth, R::lowpass, 4, 0, {0.2, 0}},
                                                   0},
                                           IirCase{"butter_high_odd",
                                                   "butterworth",
                                                   {"highpass", "5", "0.3"},
                                                   {F::butterworth, R::highpass, 5, 0, {0.3, 0}},
                                                   0},
                                           IirCase{"butter_stop",
                                                   "butterworth",
                                                   {"bandstop", "3", "0.1", "0.25"},
                                                   {F::butterworth, R::bandstop, 3, 0, {0.1, 0.25}},
                                                   0},
                                           IirCase{"cheby1_band",
                                                   "chebyshev1",
                                                   {"bandpass", "4", "1", "0.2", "0.4"},
                                                   {F::chebyshev1, R::bandpass, 4, 1, {0.2, 0.4}},
                                                   1},
                                           IirCase{"cheby1_float_order",
                                                   "chebyshev1",
                                                   {"lowpass", "6.0", "0.5", "0.45"},
                                                   {F::chebyshev1, R::lowpass, 6, 0.5, {0.45, 0}},
                                                   0.5},
                                           IirCase{"cheby2_low_odd",
                                                   "chebyshev2",
                                                   {"lowpass", "5", "40", "0.3"},
                                                   {F::chebyshev2, R::lowpass, 5, 40, {0.3, 0}},
                                                   40},
                                           IirCase{"cheby2_stop",
                                                   "chebyshev2",
                                                   {"bandstop", "2", "60", "0.3", "0.35"},
                                                   {F::chebyshev2, R::bandstop, 2, 60, {0.3, 0.35}},
                                                   60},
                                           IirCase{"butter_limit",
                                                   "butterworth",
                                                   {"lowpass", "64", "0.5"},
                                                   {F::butterworth, R::lowpass, 64, 0, {0.5, 0}},
                                                   0}),
                         [](const auto &info) { return std::string(info.param.name); });

// The words run in the order response, number of taps, window, edges, with a shape number after
// the window name when that is kaiser.
struct FirCase {
  const char *name;
  std::vector<std::string> words;
  fir_request request;
};

class DraskelFir : public DraskelBox, public ::testing::WithParamInterface<FirCase> {};

// The taps as they are, over 1 and zeros (the poles at the origin): the
// coefficient form, which a sorvane box evaluates exactly, and no roots.
TEST_P(DraskelFir, WritesTheTapsAndTheirCascade) {
  const FirCase &c = GetParam();
  void *box = make_box(c.name);
  ASSERT_EQ(send(box, "fir", atoms_of(c.words)), OVRO_ERR_NONE);
  EXPECT_TRUE(console.empty()) << console.front();

  const std::vector<double> taps = design_fir(c.request);
  const auto entries = registered(c.name);
  ASSERT_TRUE(entries);
  EXPECT_EQ(keys(*entries), coefficient_keys);
  EXPECT_EQ(symbol(*entries, "topology"), "fir");
  // The taps have to arrive bit for bit, without any normalising or a detour through roots.
  EXPECT_EQ(numbers(*entries, "numerator"), taps);
  // As long as the numerator: 21 taps stand over a 1 and 20 zeros, which are the 20 poles at the
  // origin. Writing delay[0] relies on a design having at least one tap.
  std::vector<double> delay(taps.size(), 0.0);
  delay[0] = 1.0;
  EXPECT_EQ(numbers(*entries, "denominator"), delay);

  // The cascade multiplies out to the taps: every section's denominator is
  // 1 (poles at the origin), and the numerators' product is the numerator.
  std::vector<double> product{1.0};
  // Multiplies polynomials by convolution, starting from the constant 1. A product {1} times a
  // section 1, 2, 1 gives {1, 2, 1}; a further section 2, 0, 0 makes it {2, 4, 2, 0, 0}.
  for (const std::vector<double> &section : lists_from(1)) {
    // Stops the test before section[3] and section[4] are read from a shorter list.
    ASSERT_EQ(section.size(), 5u);
    EXPECT_EQ(section[3], 0.0);
    EXPECT_EQ(section[4], 0.0);
    // A factor with three coefficients lengthens the product by two, so m sections end in 2m + 1
    // coefficients.
    std::vector<double> next(product.size() + 2, 0.0);
    for (size_t i = 0; i < product.size(); ++i) {
      for (size_t k = 0; k < 3; ++k) {
        next[i + k] += product[i] * section[k];
      }
    }
    product = next;
  }
  // The product may be longer than the taps. The 16 taps of rect_band need at least 8 sections,
  // which multiply out to 17 coefficients; the loop below wants those past the last tap to be near
  // 0.
  ASSERT_GE(product.size(), taps.size());
  for (size_t i = 0; i < product.size(); ++i) {
    // Unlike the numerator entry, the product carries rounding from the multiplications, so it
    // gets an absolute bound instead of equality.
    EXPECT_NEAR(product[i], i < taps.size() ? taps[i] : 0.0, 1e-12) << "coefficient " << i;
  }
}

// The highpass and bandstop cases have odd numbers of taps, 15 and 31. A symmetric filter of even
// length has a zero at -1 and so can't pass the highest frequencies, which both of these responses
// have to; the lowpass and bandpass cases use even lengths too.
INSTANTIATE_TEST_SUITE_P(
    Designs, DraskelFir,
    ::testing::Values(FirCase{"kaiser_low",
                              {"lowpass", "21", "kaiser", "8.6", "0.25"},
                              {R::lowpass, 21, {window_kind::kaiser, 8.6}, {0.25, 0}}},
                      FirCase{"hamming_high",
                              {"highpass", "15", "hamming", "0.6"},
                              {R::highpass, 15, {window_kind::hamming}, {0.6, 0}}},
                      FirCase{"rect_band",
                              {"bandpass", "16", "rectangular", "0.2", "0.5"},
                              {R::bandpass, 16, {window_kind::rectangular}, {0.2, 0.5}}},
                      FirCase{"kaiser_stop",
                              {"bandstop", "31", "kaiser", "5", "0.3", "0.5"},
                              {R::bandstop, 31, {window_kind::kaiser, 5}, {0.3, 0.5}}},
                      FirCase{"one_tap",
                              {"lowpass", "1", "hamming", "0.5"},
                              {R::lowpass, 1, {window_kind::hamming}, {0.5, 0}}},
                      // Hann and Bartlett windows end in 0: the first and last taps are 0,
                      // a delay that the cascade keeps.
                      FirCase{"hann_low",
                              {"lowpass", "7", "hann", "0.3"},
                              {R::lowpass, 7, {window_kind::hann}, {0.3, 0}}},
                      FirCase{"bartlett_low",
                              {"lowpass", "10", "bartlett", "0.3"},
                              {R::lowpass, 10, {window_kind::bartlett}, {0.3, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected arrays are written out by hand instead of computed by the library, so these cases
// check the multiplication independently of it.
struct CascadeCase {
  const char *name;
  const char *selector;
  std::vector<std::string> words;
  // The sections as the box takes them (a0 divided out).
  std::vector<std::vector<double>> sections;
  // Holds 2m + 1 coefficients for m sections, trailing zeros included: the product is not trimmed
  // when a section is of first order or a plain gain.
  std::vector<double> numerator;
  std::vector<double> denominator;
  // Tells whether gain, zeroes and poles are expected beside the coefficients, and so which list
  // of keys applies.
  bool zero_pole;
};

class DraskelCascade : public DraskelBox, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(DraskelCascade, KeepsTheSectionsAndMultipliesThemOut) {
  const CascadeCase &c = GetParam();
  void *box = make_box(c.name);
  ASSERT_EQ(send(box, c.selector, atoms_of(c.words)), OVRO_ERR_NONE);
  EXPECT_TRUE(console.empty()) << console.front();
  const auto entries = registered(c.name);
  ASSERT_TRUE(entries);
  EXPECT_EQ(keys(*entries), c.zero_pole ? all_keys : coefficient_keys);
  EXPECT_EQ(symbol(*entries, "response"), "custom");
  EXPECT_EQ(symbol(*entries, "topology"), "sections");
  // Equality is possible because the numbers of the cases are multiples of 0.25, which doubles
  // hold exactly, and so are their products here.
  EXPECT_EQ(lists_from(1), c.sections);
  EXPECT_EQ(numbers(*entries, "numerator"), c.numerator);
  EXPECT_EQ(numbers(*entries, "denominator"), c.denominator);
  if (c.zero_pole) {
    std::vector<biquad_section> sections;
    for (const auto &s : c.sections) {
      // Puts back the a0 = 1 that the five-number lists leave out, the reverse of section_lists.
      sections.push_back({{s[0], s[1], s[2]}, {1.0, s[3], s[4]}});
    }
    // Only the roots and the gain are taken from the library; they have to match exactly, as both
    // sides start from the same sections.
    const zpk_design design = sections_to_zpk(sections);
    EXPECT_EQ(numbers(*entries, "gain"), std::vector<double>{design.gain});
    EXPECT_EQ(numbers(*entries, "zeroes"), interleaved(design.zeroes));
    EXPECT_EQ(numbers(*entries, "poles"), interleaved(design.poles));
  }
}

// In two_sections the numerators 1, 2, 1 and 2, 0, 0 give 2, 4, 2, 0, 0, and the denominators 1,
// -0.5, 0 and 1, 0.5, 0 give 1, 0, -0.25, 0, 0. sos_rows has to end in the same result from six
// numbers per section: its second row 4, 0, 0, 2, 1, 0 divided by a0 = 2 is 2, 0, 0 over 1, 0.5,
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cascades, DraskelCascade,
    ::testing::Values(CascadeCase{"one_section",
                                  "sections",
                                  {"0.5", "0", "-0.5", "0", "0.25"},
                                  {{0.5, 0, -0.5, 0, 0.25}},
                                  {0.5, 0, -0.5},
                                  {1, 0, 0.25},
                                  true},
                      CascadeCase{"two_sections",
                                  "sections",
                                  {"1", "2", "1", "-0.5", "0", "2", "0", "0", "0.5", "0"},
                                  {{1, 2, 1, -0.5, 0}, {2, 0, 0, 0.5, 0}},
                                  {2, 4, 2, 0, 0},
                                  {1, 0, -0.25, 0, 0},
                                  true},
                      // SciPy's rows have a0 = 1; another a0 is divided out of the row.
                      CascadeCase{"sos_rows",
                                  "sos",
                                  {"1", "2", "1", "1", "-0.5", "0", "4", "0", "0", "2", "1", "0"},
                                  {{1, 2, 1, -0.5, 0}, {2, 0, 0, 0.5, 0}},
                                  {2, 4, 2, 0, 0},
                                  {1, 0, -0.25, 0, 0},
                                  true},
                      // A negative gain would negate a sorvane box's magnitudes, and a
                      // section that starts with b0 = 0 delays: coefficients only.
                      CascadeCase{"negative_gain",
                                  "sections",
                                  {"-1", "0", "0", "0.5", "0"},
                                  {{-1, 0, 0, 0.5, 0}},
                                  {-1, 0, 0},
                                  {1, 0.5, 0},
                                  false},
                      CascadeCase{"delay",
                                  "sections",
                                  {"0", "1", "0", "0", "0"},
                                  {{0, 1, 0, 0, 0}},
                                  {0, 1, 0},
                                  {1, 0, 0},
                                  false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
