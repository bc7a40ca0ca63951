// The JSON dictionary loader: reads a JSON object into the entries of a host
// dictionary. No OvroAPI types, so a fuzzer can feed it.
#pragma once

#include "value.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One key of the dictionary: a single atom, or an atom array (of any length,
// one or none included).
struct DictionaryEntry {
  std::string key;
  std::vector<Value> values;
  bool is_array = false;

  bool operator==(const DictionaryEntry &) const = default;
};

// A text that is not a dictionary; what() says why and names the key.
class DictionaryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The entries of a JSON object, in the order of the text. A number is one
// atom: an integer that fits 64 bits a long, any other number a double. A
// string is a symbol. An array of numbers and strings is an atom array; in
// an array of numbers the strings "inf", "-inf" and "nan" are those doubles
// (the host writes them so), in any other array they stay symbols.
// Throws DictionaryError for invalid JSON, a top level other than an object,
// a key given twice or holding a NUL character, and a value that is an
// object, a boolean or null, or an array holding one of those or another
// array.
std::vector<DictionaryEntry> parse_json_dictionary(std::string_view text);
