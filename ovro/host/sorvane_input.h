// How a sorvane box reads its input, known once in the host: the five-number
// list, the dictionary schema and its keys, the number of roots it uses and
// the clamp of numpoints. The notes on what a box did silently and the
// viewer's pole-zero panel both read messages through these rules, and a
// test holds them against the module itself. No OvroAPI types.
#pragma once

#include "json_dictionary.h"
#include "value.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

inline constexpr std::string_view sorvane_class_name = "sorvane";

// A list is exactly these five numbers; a[0] is taken as 1.
inline constexpr std::array<std::string_view, 5> sorvane_biquad_names = {"b0", "b1", "b2", "a1",
                                                                         "a2"};

// The dictionary's "schema" must be this symbol, or the box ignores it.
inline constexpr std::string_view sorvane_schema = "draskel";

// Every key the box reads from a dictionary of its schema.
inline constexpr std::array<std::string_view, 9> sorvane_dictionary_keys = {
    "schema",      "response", "topology", "ripple", "numerator",
    "denominator", "gain",     "zeroes",   "poles"};

// The most values one list carries.
inline constexpr int64_t sorvane_max_points = 32767;

// How many values each list has for a numpoints value: below 0 none, above
// the most one list carries that most.
int64_t sorvane_points_used(int64_t numpoints);

// The number of complex poles held for P pole values: P / 2, an odd last
// value left out. Both coefficient arrays of the zero-pole form then hold
// one value more.
size_t sorvane_pole_count(size_t pole_values);

// The number of complex zeroes used: as many pairs as the values hold, but
// no more than there are poles.
size_t sorvane_zero_count(size_t zero_values, size_t pole_values);

// A value as the box reads a number from an atom: a symbol counts as 0.
double sorvane_number(const Value &value);

// The filter of a list b0 b1 b2 a1 a2: (b0, b1, b2) over (1, a1, a2); none
// for a list of any other length, which the box ignores.
struct SorvaneCoefficients {
  std::vector<double> numerator;
  std::vector<double> denominator;
};
std::optional<SorvaneCoefficients> sorvane_read_list(std::span<const Value> values);

// What the box does with a dictionary.
enum class SorvaneDictionaryUse {
  ignored,      // "schema" is absent or another symbol: nothing happens
  refused,      // neither form complete: "invalid filter specification"
  coefficients, // numerator over denominator for every list
  zero_pole,    // gain, zeroes and poles for magnitude and phase
};

// Where the impulse and step responses of a zero-pole dictionary come from.
enum class SorvaneTimeSource {
  coefficients, // the dictionary's numerator and denominator (a[0] as 1)
  expansion,    // the used zeroes, poles and gain multiplied out
};

struct SorvaneDictionaryReading {
  SorvaneDictionaryUse use = SorvaneDictionaryUse::ignored;
  // "numerator" and "denominator" are both arrays.
  bool coefficient_form = false;
  // "gain" is one number and "zeroes" and "poles" are present.
  bool zero_pole_form = false;
  // As stored; numbers that are symbols count as 0.
  std::vector<double> numerator;
  std::vector<double> denominator;
  double gain = 0;
  size_t zero_values = 0;
  size_t pole_values = 0;
  // The zeroes and poles that the box uses (zero-pole form only).
  std::vector<std::complex<double>> zeroes;
  std::vector<std::complex<double>> poles;
  SorvaneTimeSource time_source = SorvaneTimeSource::coefficients;
};

// Reads the entries of a dictionary as the box reads the dictionary.
SorvaneDictionaryReading sorvane_read_dictionary(std::span<const DictionaryEntry> entries);

// The entry under a key, or null.
const DictionaryEntry *sorvane_find_entry(std::span<const DictionaryEntry> entries,
                                          std::string_view key);
