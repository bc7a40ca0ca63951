// Fuzz target: random bytes as ovro-host reads them, as script lines and as a
// JSON dictionary file. Beside surviving any input, the readers must keep
// their promises: a word read as a number prints in a form that reads back
// to the same value, every output line in JSON form is valid JSON, and the
// dictionary loader reports a bad text only as a DictionaryError.
#include "format.h"
#include "json_dictionary.h"
#include "script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what, std::string_view input) {
  std::fprintf(stderr, "fuzz check failed: %s: \"%.*s\"\n", what, static_cast<int>(input.size()),
               input.data());
  std::abort();
}

// A float prints in its shortest form, which reads back as the same double;
// one with an integer value prints without a point and reads back as a long
// (so -0 reads back as 0).
bool same_value(const Value &printed, const Value &value) {
  if (const auto *number = std::get_if<double>(&value)) {
    double back = 0.0;
    if (const auto *x = std::get_if<double>(&printed)) {
      back = *x;
    } else if (const auto *x = std::get_if<int64_t>(&printed)) {
      back = static_cast<double>(*x);
    } else {
      return false;
    }
    return std::isnan(*number) ? std::isnan(back) : back == *number;
  }
  return printed == value;
}

void check_word(std::string_view word) {
  const Value value = parse_word(word);
  if (is_number_word(word) == std::holds_alternative<std::string>(value)) {
    fail("is_number_word disagrees with parse_word", word);
  }
  if (std::holds_alternative<std::string>(value)) {
    if (std::get<std::string>(value) != word) {
      fail("a symbol word does not keep its text", word);
    }
    return;
  }
  const std::string printed = format_value(value);
  if (!same_value(parse_word(printed), value)) {
    fail("a number does not read back from its printed form", word);
  }
}

void check_line(std::string_view line) {
  const std::vector<std::string_view> words = split_words(line);
  ReceivedList list{"list", {}};
  for (std::string_view word : words) {
    if (word.empty() || word.find_first_of(" \t\r\f\v#") != std::string_view::npos) {
      fail("a word is empty or holds a separator", word);
    }
    check_word(word);
    list.values.push_back(parse_word(word));
  }
  const std::string box = words.empty() ? std::string() : std::string(words.front());
  if (!nlohmann::json::accept(format_json_line(box, 0, list))) {
    fail("an output line in JSON form is not valid JSON", line);
  }
  format_text_line(box, 0, list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(bytes), size);

  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    check_line(text.substr(start, end - start));
    start = end + 1;
  }

  try {
    const std::vector<DictionaryEntry> entries = parse_json_dictionary(text);
    for (const DictionaryEntry &entry : entries) {
      if (!entry.is_array && entry.values.size() != 1) {
        fail("a single-atom entry does not hold one atom", entry.key);
      }
    }
  } catch (const DictionaryError &) {
    // A text that is not a dictionary is reported, which is all it may do.
  }
  return 0;
}
