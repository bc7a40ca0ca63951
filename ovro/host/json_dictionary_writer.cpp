// Writing dictionary entries as JSON, checked by reading the text back.
#include "json_dictionary_writer.h"

#include "format.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

std::string json_atom(const Value &value) {
  if (const auto *number = std::get_if<double>(&value)) {
    std::string text = format_value(value);
    if (!std::isfinite(*number)) {
      return json_string(text);
    }
    // "1" would read back as a long.
    if (text.find_first_of(".eE") == std::string::npos) {
      text += ".0";
    }
    return text;
  }
  if (std::holds_alternative<std::string>(value)) {
    return json_string(std::get<std::string>(value));
  }
  return format_value(value);
}

// Equal atoms: the same kind and value, a NaN equal to a NaN and -0 not
// equal to 0.
bool same_value(const Value &x, const Value &y) {
  if (x.index() != y.index()) {
    return false;
  }
  if (const auto *a = std::get_if<double>(&x)) {
    const double b = std::get<double>(y);
    return (std::isnan(*a) && std::isnan(b)) ||
           std::bit_cast<uint64_t>(*a) == std::bit_cast<uint64_t>(b);
  }
  return x == y;
}

bool same_entry(const DictionaryEntry &x, const DictionaryEntry &y) {
  if (x.key != y.key || x.is_array != y.is_array || x.values.size() != y.values.size()) {
    return false;
  }
  for (size_t i = 0; i < x.values.size(); ++i) {
    if (!same_value(x.values[i], y.values[i])) {
      return false;
    }
  }
  return true;
}

} // namespace

std::string write_json_dictionary(const std::vector<DictionaryEntry> &entries) {
  std::string text = "{";
  for (size_t i = 0; i < entries.size(); ++i) {
    const DictionaryEntry &entry = entries[i];
    text += i > 0 ? ",\n  " : "\n  ";
    text += json_string(entry.key);
    text += ": ";
    if (!entry.is_array) {
      text += json_atom(entry.values.at(0));
      continue;
    }
    text += '[';
    for (size_t k = 0; k < entry.values.size(); ++k) {
      if (k > 0) {
        text += ", ";
      }
      text += json_atom(entry.values[k]);
    }
    text += ']';
  }
  text += entries.empty() ? "}\n" : "\n}\n";

  // What cannot be told apart in JSON (a single infinite number and the
  // symbol "inf", say) is refused rather than written to change on reading.
  const std::vector<DictionaryEntry> read_back = parse_json_dictionary(text);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i >= read_back.size() || !same_entry(entries[i], read_back[i])) {
      throw DictionaryError("key " + json_string(entries[i].key) +
                            " would not read back from JSON as the same atoms (a single "
                            "non-finite number, a symbol spelled inf or nan among numbers, a "
                            "non-finite number among symbols, or text that is not UTF-8)");
    }
  }
  return text;
}
