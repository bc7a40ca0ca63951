// Reading a message's filter the way the box does, and finding its roots.
#include "plot_filter.h"

#include "script.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

KnownFilter unknown(std::string reason) { return {std::nullopt, std::move(reason)}; }

// A number as the box's atom_getfloat reads it: a symbol counts as 0.
double number(const Value &value) {
  if (const auto *integer = std::get_if<int64_t>(&value)) {
    return static_cast<double>(*integer);
  }
  if (const auto *real = std::get_if<double>(&value)) {
    return *real;
  }
  return 0;
}

std::vector<double> numbers(const std::vector<Value> &values) {
  std::vector<double> result;
  std::transform(values.begin(), values.end(), std::back_inserter(result), number);
  return result;
}

const DictionaryEntry *find_entry(const std::vector<DictionaryEntry> &entries,
                                  std::string_view key) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const DictionaryEntry &entry) { return entry.key == key; });
  return found != entries.end() ? &*found : nullptr;
}

bool is_number(const Value &value) { return !std::holds_alternative<std::string>(value); }

// Pairs of values as complex roots; an odd last value has no partner.
std::vector<std::complex<double>> complex_roots(const std::vector<Value> &values, size_t count) {
  std::vector<std::complex<double>> roots;
  for (size_t k = 0; k < count && 2 * k + 1 < values.size(); ++k) {
    roots.emplace_back(number(values[2 * k]), number(values[2 * k + 1]));
  }
  return roots;
}

KnownFilter dictionary_filter(const std::string &name,
                              const std::vector<DictionaryEntry> &entries) {
  const DictionaryEntry *schema = find_entry(entries, "schema");
  if (schema == nullptr || schema->is_array || schema->values.size() != 1 ||
      schema->values[0] != Value(std::string("draskel"))) {
    return unknown("dictionary \"" + name + "\" is not of the draskel schema");
  }
  const DictionaryEntry *gain = find_entry(entries, "gain");
  const DictionaryEntry *zeroes = find_entry(entries, "zeroes");
  const DictionaryEntry *poles = find_entry(entries, "poles");
  if (gain != nullptr && !gain->is_array && gain->values.size() == 1 &&
      is_number(gain->values[0]) && zeroes != nullptr && poles != nullptr) {
    const size_t count = poles->values.size() / 2;
    const std::vector<std::complex<double>> zero_roots = complex_roots(zeroes->values, count);
    const std::vector<std::complex<double>> pole_roots = complex_roots(poles->values, count);
    const auto finite = [](std::complex<double> root) {
      return std::isfinite(root.real()) && std::isfinite(root.imag());
    };
    if (!std::all_of(zero_roots.begin(), zero_roots.end(), finite) ||
        !std::all_of(pole_roots.begin(), pole_roots.end(), finite)) {
      return unknown("zeroes or poles that are not finite");
    }
    return {FilterRoots{merge_repeated(zero_roots), merge_repeated(pole_roots)}, {}};
  }
  const DictionaryEntry *numerator = find_entry(entries, "numerator");
  const DictionaryEntry *denominator = find_entry(entries, "denominator");
  if (numerator == nullptr || !numerator->is_array || denominator == nullptr ||
      !denominator->is_array) {
    return unknown("dictionary \"" + name + "\" holds neither form completely");
  }
  return coefficient_roots(numbers(numerator->values), numbers(denominator->values));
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
  if (!finite(numerator) || !finite(denominator)) {
    return unknown("coefficients that are not finite");
  }
  if (zero(numerator)) {
    return unknown("the numerator is zero: H(z) = 0");
  }
  if (zero(denominator)) {
    return unknown("the denominator is zero");
  }
  if (std::max(numerator.size(), denominator.size()) > most_roots + 1) {
    return unknown("more than " + std::to_string(most_roots) + " roots");
  }
  // Over z^(na-1) both polynomials read in positive powers of z:
  // H(z) = z^(na-nb) B(z) / A(z), with B(z) = b[0] z^(nb-1) + ... + b[nb-1].
  FilterRoots roots{polynomial_root_marks(numerator), polynomial_root_marks(denominator)};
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
  if (selector == "list" && words.size() == 6) {
    std::vector<double> b;
    for (size_t i = 1; i < words.size(); ++i) {
      b.push_back(number(parse_word(words[i])));
    }
    return coefficient_roots({b[0], b[1], b[2]}, {1, b[3], b[4]});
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
