// Reading JSON objects into dictionary entries with nlohmann::json.
#include "json_dictionary.h"

#include "format.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

std::optional<Value> atom_value(const Json &json) {
  switch (json.type()) {
  case Json::value_t::number_integer:
    return Value(json.get<int64_t>());
  case Json::value_t::number_unsigned: {
    const auto number = json.get<uint64_t>();
    if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return Value(static_cast<int64_t>(number));
    }
    return Value(static_cast<double>(number));
  }
  case Json::value_t::number_float:
    return Value(json.get<double>());
  case Json::value_t::string:
    return Value(json.get<std::string>());
  default:
    return std::nullopt;
  }
}

[[noreturn]] void fail_key(const std::string &key, const std::string &reason) {
  throw DictionaryError("key " + json_string(key) + ": " + reason);
}

// The strings that the host's own JSON output writes for infinities and NaN.
std::optional<double> non_finite_value(const Json &json) {
  if (!json.is_string()) {
    return std::nullopt;
  }
  const auto &text = json.get_ref<const std::string &>();
  if (text == "inf") {
    return std::numeric_limits<double>::infinity();
  }
  if (text == "-inf") {
    return -std::numeric_limits<double>::infinity();
  }
  if (text == "nan") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::nullopt;
}

// An array of numbers, in which "inf", "-inf" and "nan" stand for those
// floats, so that a list the host printed as JSON reads back as it was.
bool is_number_array(const Json &array) {
  return std::all_of(array.begin(), array.end(), [](const Json &element) {
    return element.is_number() || non_finite_value(element).has_value();
  });
}

DictionaryEntry read_entry(const std::string &key, const Json &json) {
  DictionaryEntry entry{key, {}, false};
  if (auto value = atom_value(json)) {
    entry.values.push_back(std::move(*value));
    return entry;
  }
  switch (json.type()) {
  case Json::value_t::array: {
    entry.is_array = true;
    const bool numbers = is_number_array(json);
    for (const Json &element : json) {
      const std::optional<double> non_finite = numbers ? non_finite_value(element) : std::nullopt;
      std::optional<Value> value = non_finite ? Value(*non_finite) : atom_value(element);
      if (!value) {
        fail_key(key, "an array may hold only numbers and strings");
      }
      entry.values.push_back(std::move(*value));
    }
    return entry;
  }
  case Json::value_t::object:
    fail_key(key, "nested objects are not supported");
  case Json::value_t::boolean:
    fail_key(key, "booleans are not supported");
  default:
    fail_key(key, "null is not supported");
  }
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

} // namespace

std::vector<DictionaryEntry> parse_json_dictionary(std::string_view text) {
  // The library keeps one value of a key given twice, and a key with a NUL
  // would be cut short when it is interned; find those while parsing.
  // A value nested deeper than an array of atoms is refused as soon as it
  // opens, so that a text of nested brackets takes no memory to refuse.
  std::set<std::string> keys;
  std::optional<std::string> bad_key;
  std::string reason;
  std::string current_key;
  auto note_keys = [&](int depth, Json::parse_event_t event, Json &parsed) {
    const bool opens =
        event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= 2) {
      fail_key(current_key, "an array may hold only numbers and strings");
    }
    if (event == Json::parse_event_t::object_start && depth == 1) {
      fail_key(current_key, "nested objects are not supported");
    }
    if (depth == 1 && event == Json::parse_event_t::key) {
      current_key = parsed.get_ref<const std::string &>();
    }
    if (depth == 1 && event == Json::parse_event_t::key && !bad_key) {
      const auto &key = parsed.get_ref<const std::string &>();
      if (key.find('\0') != std::string::npos) {
        bad_key = key;
        reason = " holds a NUL character";
      } else if (!keys.insert(key).second) {
        bad_key = key;
        reason = " is given twice";
      }
    }
    return true;
  };

  Json document;
  try {
    document = Json::parse(text.begin(), text.end(), note_keys);
  } catch (const Json::exception &error) {
    throw DictionaryError(without_exception_tag(error.what()));
  }
  if (!document.is_object()) {
    throw DictionaryError("the top level is not a JSON object");
  }
  if (bad_key) {
    throw DictionaryError("key " + json_string(*bad_key) + reason);
  }

  std::vector<DictionaryEntry> entries;
  for (const auto &[key, json] : document.items()) {
    entries.push_back(read_entry(key, json));
  }
  return entries;
}
