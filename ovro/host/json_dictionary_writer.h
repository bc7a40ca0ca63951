// Writing dictionary entries as a JSON object that parse_json_dictionary
// reads back to the same entries. No OvroAPI types.
#pragma once

#include "json_dictionary.h"

#include <string>
#include <vector>

// The entries as a JSON object, one key a line, in their order. Longs are
// integers; floats in their shortest round-trip form, with ".0" added where
// that form would read back as an integer; infinities and NaN the strings
// "inf", "-inf" and "nan" in arrays of numbers; symbols strings. Throws
// DictionaryError, naming the key, for what would not read back the same:
// a single non-finite float (it would read back as a symbol), a non-finite
// float in an array that also holds symbols, or a symbol "inf", "-inf" or
// "nan" in an array of otherwise numbers (it would read back as a float).
std::string write_json_dictionary(const std::vector<DictionaryEntry> &entries);
