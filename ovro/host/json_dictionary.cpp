// Reading JSON objects into dictionary entries with nlohmann::json.
#include "json_dictionary.h"

#include "format.h"

#include <nlohmann/json.hpp>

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

DictionaryEntry read_entry(const std::string &key, const Json &json) {
  DictionaryEntry entry{key, {}, false};
  if (auto value = atom_value(json)) {
    entry.values.push_back(std::move(*value));
    return entry;
  }
  switch (json.type()) {
  case Json::value_t::array:
    entry.is_array = true;
    for (const Json &element : json) {
      auto value = atom_value(element);
      if (!value) {
        fail_key(key, "an array may hold only numbers and strings");
      }
      entry.values.push_back(std::move(*value));
    }
    return entry;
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
  // The library keeps one value of a key given twice; find those while parsing.
  std::set<std::string> keys;
  std::optional<std::string> duplicate;
  auto note_keys = [&](int depth, Json::parse_event_t event, Json &parsed) {
    if (depth == 1 && event == Json::parse_event_t::key && !duplicate) {
      const auto &key = parsed.get_ref<const std::string &>();
      if (!keys.insert(key).second) {
        duplicate = key;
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
  if (duplicate) {
    throw DictionaryError("key " + json_string(*duplicate) + " is given twice");
  }

  std::vector<DictionaryEntry> entries;
  for (const auto &[key, json] : document.items()) {
    entries.push_back(read_entry(key, json));
  }
  return entries;
}
