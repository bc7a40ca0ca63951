// Reading script lines into words and words into values.
#include "script.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr std::string_view word_separators = " \t\r\f\v";

// from_chars takes no leading '+'; a word may have one before its digits.
std::string_view without_plus(std::string_view word) {
  if (word.size() > 1 && word.front() == '+' && word[1] != '-' && word[1] != '+') {
    word.remove_prefix(1);
  }
  return word;
}

std::optional<int64_t> read_long(std::string_view word) {
  int64_t value = 0;
  const char *end = word.data() + word.size();
  auto [last, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc{} || last != end) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> read_double(std::string_view word) {
  double value = 0.0;
  const char *end = word.data() + word.size();
  auto [last, error] = std::from_chars(word.data(), end, value, std::chars_format::general);
  // A number beyond the double range is still the number the user wrote:
  // from_chars leaves no value then, strtod gives the infinity or the
  // underflowed value (the program never changes the C locale).
  if (error == std::errc::result_out_of_range && last == end) {
    return std::strtod(std::string(word).c_str(), nullptr);
  }
  if (error != std::errc{} || last != end) {
    return std::nullopt;
  }
  return value;
}

} // namespace

std::vector<std::string_view> split_words(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> words;
  size_t start = line.find_first_not_of(word_separators);
  while (start != std::string_view::npos) {
    size_t end = line.find_first_of(word_separators, start);
    if (end == std::string_view::npos) {
      end = line.size();
    }
    words.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(word_separators, end);
  }
  return words;
}

Value parse_word(std::string_view word) {
  const std::string_view digits = without_plus(word);
  if (auto value = read_long(digits)) {
    return *value;
  }
  if (auto value = read_double(digits)) {
    return *value;
  }
  return std::string(word);
}

bool is_number_word(std::string_view word) {
  return !std::holds_alternative<std::string>(parse_word(word));
}
