// The rules by which a sorvane box reads lists, dictionaries and numpoints.
#include "sorvane_input.h"

#include <algorithm>

namespace {

// Takes null so that a lookup's result can be passed straight in. The value 0.5 qualifies; an
// array holding only 0.5 does not.
bool is_single_number(const DictionaryEntry *entry) {
  return entry != nullptr && !entry->is_array && entry->values.size() == 1 &&
         !std::holds_alternative<std::string>(entry->values[0]);
}

// A symbol keeps its place as 0, so the result is as long as values; the length comparison in
// sorvane_read_dictionary relies on that.
std::vector<double> numbers(const std::vector<Value> &values) {
  std::vector<double> result;
  result.reserve(values.size());
  std::transform(values.begin(), values.end(), std::back_inserter(result), sorvane_number);
  return result;
}

// The first count pairs of values as complex roots.
std::vector<std::complex<double>> roots(const std::vector<Value> &values, size_t count) {
  std::vector<std::complex<double>> result;
  result.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    // The caller must ensure 2 * count <= values.size(). The values 0.5, 0.1, 0.5, -0.1 with count
    // 2 give 0.5+0.1i and 0.5-0.1i.
    result.emplace_back(sorvane_number(values[2 * k]), sorvane_number(values[2 * k + 1]));
  }
  return result;
}

} // namespace

int64_t sorvane_points_used(int64_t numpoints) {
  return std::clamp<int64_t>(numpoints, 0, sorvane_max_points);
}

size_t sorvane_pole_count(size_t pole_values) { return pole_values / 2; }

size_t sorvane_zero_count(size_t zero_values, size_t pole_values) {
  // Six zero values and four pole values give min(3, 2) = 2, so the third zero goes unused.
  return std::min(zero_values / 2, sorvane_pole_count(pole_values));
}

double sorvane_number(const Value &value) {
  if (const auto *integer = std::get_if<int64_t>(&value)) {
    return static_cast<double>(*integer);
  }
  if (const auto *real = std::get_if<double>(&value)) {
    return *real;
  }
  return 0;
}

std::optional<SorvaneCoefficients> sorvane_read_list(std::span<const Value> values) {
  if (values.size() != sorvane_biquad_names.size()) {
    return std::nullopt;
  }
  return SorvaneCoefficients{
      {sorvane_number(values[0]), sorvane_number(values[1]), sorvane_number(values[2])},
      {1, sorvane_number(values[3]), sorvane_number(values[4])}};
}

const DictionaryEntry *sorvane_find_entry(std::span<const DictionaryEntry> entries,
                                          std::string_view key) {
  // With a repeated key the first entry wins. The pointer leads into the caller's entries and
  // lasts only as long as they do.
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const DictionaryEntry &entry) { return entry.key == key; });
  return found != entries.end() ? &*found : nullptr;
}

// The box takes coefficients only from arrays, the gain only from one
// number, and zeroes and poles from one value or an array; it looks for
// zeroes only after a gain and for poles only after zeroes.
SorvaneDictionaryReading sorvane_read_dictionary(std::span<const DictionaryEntry> entries) {
  SorvaneDictionaryReading reading;
  const DictionaryEntry *schema = sorvane_find_entry(entries, "schema");
  // The size test guards values[0]. Comparing whole Values also compares their types, so a number
  // as schema does not match.
  if (schema == nullptr || schema->is_array || schema->values.size() != 1 ||
      schema->values[0] != Value(std::string(sorvane_schema))) {
    return reading;
  }
  const DictionaryEntry *numerator = sorvane_find_entry(entries, "numerator");
  const DictionaryEntry *denominator = sorvane_find_entry(entries, "denominator");
  // An empty array also counts as present, so numerator and denominator may be empty even when
  // this is true.
  reading.coefficient_form = numerator != nullptr && numerator->is_array &&
                             denominator != nullptr && denominator->is_array;
  if (reading.coefficient_form) {
    reading.numerator = numbers(numerator->values);
    reading.denominator = numbers(denominator->values);
  }
  const DictionaryEntry *gain = sorvane_find_entry(entries, "gain");
  const DictionaryEntry *zeroes =
      is_single_number(gain) ? sorvane_find_entry(entries, "zeroes") : nullptr;
  const DictionaryEntry *poles = zeroes != nullptr ? sorvane_find_entry(entries, "poles") : nullptr;
  // Each lookup depends on the one before, so a non-null poles proves that gain and zeroes are
  // non-null too; the code below dereferences them without another test.
  reading.zero_pole_form = poles != nullptr;
  if (!reading.zero_pole_form) {
    reading.use = reading.coefficient_form ? SorvaneDictionaryUse::coefficients
                                           : SorvaneDictionaryUse::refused;
    return reading;
  }
  // The zero-pole form wins when both forms are complete. The coefficients read above stay in the
  // reading, for the time responses and the notes.
  reading.use = SorvaneDictionaryUse::zero_pole;
  reading.gain = sorvane_number(gain->values[0]);
  reading.zero_values = zeroes->values.size();
  reading.pole_values = poles->values.size();
  reading.zeroes =
      roots(zeroes->values, sorvane_zero_count(reading.zero_values, reading.pole_values));
  reading.poles = roots(poles->values, sorvane_pole_count(reading.pole_values));
  // The dictionary's own coefficients serve the time responses only when
  // both have as many values as the zero-pole form's coefficient arrays.
  const size_t coefficient_count = reading.poles.size() + 1;
  // Four pole values make two poles and a count of 3: three numerator and three denominator values
  // are used as they are, while two numerator values lead to the expansion.
  const bool own = reading.coefficient_form && reading.numerator.size() == coefficient_count &&
                   reading.denominator.size() == coefficient_count;
  reading.time_source = own ? SorvaneTimeSource::coefficients : SorvaneTimeSource::expansion;
  return reading;
}
