// Reading JSON objects into dictionary entries with the event (SAX)
// interface of nlohmann::json: the entries are built as the text is read,
// with no document in between, so that memory stays near the size of the
// entries themselves and nothing is left to free when the parse fails.
#include "json_dictionary.h"

#include "format.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace {

using Json = nlohmann::json;

// The strings that the host's own JSON output writes for infinities and NaN.
std::optional<double> non_finite_value(const Value &value) {
  const auto *text = std::get_if<std::string>(&value);
  if (text == nullptr) {
    return std::nullopt;
  }
  if (*text == "inf") {
    return std::numeric_limits<double>::infinity();
  }
  if (*text == "-inf") {
    return -std::numeric_limits<double>::infinity();
  }
  if (*text == "nan") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::nullopt;
}

// nlohmann prefixes its messages with "[json.exception.KIND.ID] ".
std::string without_exception_tag(const char *what) {
  std::string message(what);
  if (!message.empty() && message.front() == '[') {
    const size_t end = message.find("] ");
    if (end != std::string::npos) {
      message.erase(0, end + 2);
    }
  }
  return message;
}

// Takes the parser's events for one object of atoms and atom arrays. The
// depth is 0 outside the object, 1 among its keys, 2 inside an array.
class EntryReader : public nlohmann::json_sax<Json> {
public:
  std::vector<DictionaryEntry> entries;

  bool null() override { return refuse_value("null is not supported"); }
  bool boolean(bool) override { return refuse_value("booleans are not supported"); }
  bool number_integer(number_integer_t value) override { return atom(Value(int64_t{value})); }
  bool number_unsigned(number_unsigned_t value) override {
    if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return atom(Value(static_cast<int64_t>(value)));
    }
    return atom(Value(static_cast<double>(value)));
  }
  bool number_float(number_float_t value, const string_t &) override {
    return atom(Value(double{value}));
  }
  bool string(string_t &value) override {
    if (depth_ == 2 && !non_finite_value(Value(value))) {
      all_numbers_ = false;
    }
    return atom(Value(std::move(value)));
  }
  bool binary(binary_t &) override { return refuse_value("binary values are not supported"); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    return refuse_value("nested objects are not supported");
  }
  bool end_object() override {
    depth_ = 0;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ != 1) {
      return refuse_value("an array may hold only numbers and strings");
    }
    depth_ = 2;
    all_numbers_ = true;
    entries.push_back(DictionaryEntry{std::move(key_), {}, true});
    return true;
  }
  bool end_array() override {
    depth_ = 1;
    // In an array of numbers "inf", "-inf" and "nan" are those floats, so
    // that a list the host printed as JSON reads back as it was.
    if (all_numbers_) {
      for (Value &value : entries.back().values) {
        if (const std::optional<double> number = non_finite_value(value)) {
          value = *number;
        }
      }
    }
    return true;
  }
  bool key(string_t &key) override {
    if (key.find('\0') != std::string::npos) {
      throw DictionaryError("key " + json_string(key) + " holds a NUL character");
    }
    key_ = std::move(key);
    return true;
  }
  bool parse_error(std::size_t, const std::string &,
                   const nlohmann::detail::exception &error) override {
    throw DictionaryError(without_exception_tag(error.what()));
  }

private:
  bool atom(Value value) {
    if (depth_ == 0) {
      throw DictionaryError("the top level is not a JSON object");
    }
    if (depth_ == 1) {
      entries.push_back(DictionaryEntry{std::move(key_), {std::move(value)}, false});
    } else {
      entries.back().values.push_back(std::move(value));
    }
    return true;
  }

  // A value that no entry holds; inside an array any such value is refused
  // as what an array may not hold.
  [[noreturn]] bool refuse_value(const char *reason) {
    if (depth_ == 0) {
      throw DictionaryError("the top level is not a JSON object");
    }
    const std::string &key = depth_ == 2 ? entries.back().key : key_;
    throw DictionaryError("key " + json_string(key) + ": " +
                          (depth_ == 2 ? "an array may hold only numbers and strings" : reason));
  }

  int depth_ = 0;
  bool all_numbers_ = true;
  std::string key_;
};

// Refuses a key given twice, naming the one whose second place comes first
// in the text. Sorting views of the keys takes less memory and time than a
// set of them would while reading.
void refuse_repeated_keys(const std::vector<DictionaryEntry> &entries) {
  std::vector<std::pair<std::string_view, size_t>> keys;
  keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    keys.emplace_back(entries[i].key, i);
  }
  std::sort(keys.begin(), keys.end());
  size_t first_repeat = entries.size();
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].first == keys[i - 1].first) {
      first_repeat = std::min(first_repeat, keys[i].second);
    }
  }
  if (first_repeat != entries.size()) {
    throw DictionaryError("key " + json_string(entries[first_repeat].key) + " is given twice");
  }
}

} // namespace

std::vector<DictionaryEntry> parse_json_dictionary(std::string_view text) {
  EntryReader reader;
  Json::sax_parse(text.begin(), text.end(), &reader);
  refuse_repeated_keys(reader.entries);
  return std::move(reader.entries);
}
