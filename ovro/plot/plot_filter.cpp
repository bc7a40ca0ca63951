// Reading a message's filter the way the box does, and finding its roots.
#include "plot_filter.h"

#include "script.h"
#include "sorvane_input.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Turns the message behind a list into the zeroes and poles of its filter, or into a sentence
// saying why there are none. known_filter picks the way by the message's first word: a list's
// numbers go to coefficient_roots, a named dictionary to dictionary_filter, which passes
// coefficients on to the same function and takes given zeroes and poles as they are. Every refusal
// goes through this helper, so a result holds either roots or a reason.
KnownFilter unknown(std::string reason) { return {std::nullopt, std::move(reason)}; }

KnownFilter dictionary_filter(const std::string &name,
                              const std::vector<DictionaryEntry> &entries) {
  const SorvaneDictionaryReading reading = sorvane_read_dictionary(entries);
  switch (reading.use) {
  case SorvaneDictionaryUse::ignored:
    return unknown("dictionary \"" + name + "\" is not of the draskel schema");
  case SorvaneDictionaryUse::refused:
    return unknown("dictionary \"" + name + "\" holds neither form completely");
  case SorvaneDictionaryUse::coefficients:
    return coefficient_roots(reading.numerator, reading.denominator);
  case SorvaneDictionaryUse::zero_pole:
    break;
  }
  // Coefficients are tested in coefficient_roots; roots that come ready made skip that function
  // and need their own test. An empty list passes.
  const auto finite = [](std::complex<double> root) {
    return std::isfinite(root.real()) && std::isfinite(root.imag());
  };
  if (!std::all_of(reading.zeroes.begin(), reading.zeroes.end(), finite) ||
      !std::all_of(reading.poles.begin(), reading.poles.end(), finite)) {
    return unknown("zeroes or poles that are not finite");
  }
  return {FilterRoots{merge_repeated(reading.zeroes), merge_repeated(reading.poles)}, {}};
}

} // namespace

KnownFilter coefficient_roots(const std::vector<double> &numerator,
                              const std::vector<double> &denominator) {
  const auto finite = [](const std::vector<double> &values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  };
  const auto zero = [](const std::vector<double> &values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return v == 0; });
  };
  // The order matters for the reasons given: an empty list passes as finite and then counts as
  // zero, so it is refused here and never reaches the root finding.
  if (!finite(numerator) || !finite(denominator)) {
    return unknown("coefficients that are not finite");
  }
  if (zero(numerator)) {
    return unknown("the numerator is zero: H(z) = 0");
  }
  if (zero(denominator)) {
    return unknown("the denominator is zero");
  }
  // A polynomial of n coefficients has at most n - 1 roots, so 1001 coefficients still pass and
  // 1002 do not.
  if (std::max(numerator.size(), denominator.size()) > most_roots + 1) {
    return unknown("more than " + std::to_string(most_roots) + " roots");
  }
  // Over z^(na-1) both polynomials read in positive powers of z:
  // H(z) = z^(na-nb) B(z) / A(z), with B(z) = b[0] z^(nb-1) + ... + b[nb-1].
  FilterRoots roots{polynomial_root_marks(numerator), polynomial_root_marks(denominator)};
  // Adds roots at z = 0 for the factor z^(na-nb). A mark already at exactly 0 gets a higher count
  // instead of a second mark on the same spot.
  const auto at_origin = [](std::vector<RootMark> &marks, size_t count) {
    if (count == 0) {
      return;
    }
    const auto origin = std::find_if(marks.begin(), marks.end(), [](const RootMark &mark) {
      return mark.value == std::complex<double>(0);
    });
    if (origin != marks.end()) {
      origin->count += static_cast<int64_t>(count);
    } else {
      marks.push_back({0, static_cast<int64_t>(count)});
    }
  };
  // For b = {1} and a = {1, -0.5}, H(z) = z / (z - 0.5): the lengths differ by one, which gives
  // one zero at 0 beside the pole at 0.5. Equal lengths take the other branch with a count of 0
  // and add nothing.
  if (denominator.size() > numerator.size()) {
    at_origin(roots.zeroes, denominator.size() - numerator.size());
  } else {
    at_origin(roots.poles, numerator.size() - denominator.size());
  }
  return {std::move(roots), {}};
}

KnownFilter known_filter(const SentList &sent) {
  const std::vector<std::string_view> words = split_words(sent.message);
  if (words.empty()) {
    return unknown("no message");
  }
  const std::string selector(words.front());
  if (selector == "list") {
    std::vector<Value> values;
    std::transform(words.begin() + 1, words.end(), std::back_inserter(values), parse_word);
    // A list that the box's rules do not accept as a biquad falls through to the last return, as
    // does a dictionary message without exactly one name.
    if (const std::optional<SorvaneCoefficients> biquad = sorvane_read_list(values)) {
      return coefficient_roots(biquad->numerator, biquad->denominator);
    }
  }
  if (selector == "dictionary" && words.size() == 2) {
    if (!sent.dictionary) {
      return unknown("no dictionary \"" + std::string(words[1]) + "\" from the script");
    }
    return dictionary_filter(std::string(words[1]), *sent.dictionary);
  }
  if (selector.starts_with("buttertest_")) {
    return unknown(selector + ": a filter built into the box, whose coefficients the host does "
                              "not see");
  }
  return unknown("the host does not know the filter of \"" + selector + "\"");
}
