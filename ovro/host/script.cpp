// Reading script lines into words and words into values.
#include "script.h"

#include <charconv>
#include <cstdlib>
#include <istream>
#include <new>
#include <optional>
#include <streambuf>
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

LineRead read_script_line(std::istream &in, std::string &line, size_t max_bytes) {
  line.clear();
  if (in.bad()) {
    return LineRead::read_error;
  }
  std::streambuf *buffer = in.rdbuf();
  if (buffer == nullptr) {
    return LineRead::read_error;
  }
  bool read_any = false;
  try {
    for (;;) {
      const std::streambuf::int_type c = buffer->sbumpc();
      if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) {
        in.setstate(std::ios::eofbit);
        return read_any ? LineRead::line : LineRead::end;
      }
      read_any = true;
      const char read = std::streambuf::traits_type::to_char_type(c);
      if (read == '\n') {
        return LineRead::line;
      }
      if (read == '\r') {
        // "\r\n" is one line end.
        if (std::streambuf::traits_type::eq_int_type(buffer->sgetc(), '\n')) {
          buffer->sbumpc();
        }
        return LineRead::line;
      }
      if (line.size() >= max_bytes) {
        line.clear();
        return LineRead::too_long;
      }
      line.push_back(read);
    }
  } catch (const std::bad_alloc &) {
    line.clear();
    line.shrink_to_fit();
    return LineRead::out_of_memory;
  } catch (...) {
    // A stream buffer that throws has failed to read, as a stream reports it.
    in.setstate(std::ios::badbit);
    line.clear();
    return LineRead::read_error;
  }
}

std::string line_read_failure(LineRead status, size_t max_bytes) {
  switch (status) {
  case LineRead::too_long:
    return "the line is longer than " + std::to_string(max_bytes) + " bytes";
  case LineRead::out_of_memory:
    return "out of memory";
  case LineRead::read_error:
    return "read error";
  default:
    return "no failure";
  }
}
