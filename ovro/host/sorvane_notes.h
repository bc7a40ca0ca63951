// The host's notes on what a sorvane box did silently with its input: a
// word that looks like a number but is a symbol, a list of other than five
// numbers, a dictionary the box ignores or reads otherwise than meant, a
// numpoints the box clamps. Each note says what to do instead. The box's
// rules come from sorvane_input.h. No OvroAPI types.
#pragma once

#include "json_dictionary.h"
#include "value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Words of a list that look like numbers ("-0.5a", "1,5", "0x1p") but are
// sent as symbols, which the box takes as 0: a note for each of the first
// five, and one that counts the rest.
std::vector<std::string> sorvane_word_notes(std::span<const std::string_view> words);

// What the patch knows of the dictionary that a "dictionary" message names.
struct NamedDictionary {
  bool registered = false;
  // A snapshot of its entries when it is registered, else null.
  const std::vector<DictionaryEntry> *entries = nullptr;
};

// Notes on a message to a box: the selector and its arguments as sent, and
// for "dictionary NAME" what the patch knows of NAME.
std::vector<std::string> sorvane_message_notes(std::string_view selector,
                                               std::span<const Value> arguments,
                                               const NamedDictionary &named);

// A note when the box clamps the numpoints it holds.
std::optional<std::string> sorvane_numpoints_note(int64_t numpoints);

// Notes on a dictionary file: numbers written as strings ("1", "0.5") or
// complex numbers as strings ("1+0j") under the keys a box reads numbers from.
std::vector<std::string> sorvane_dictionary_file_notes(std::span<const DictionaryEntry> entries);

// The key the box reads that the given key most likely meant, or empty.
std::string_view sorvane_closest_key(std::string_view key);
