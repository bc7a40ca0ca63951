// The script reader: cuts a script line into words and reads each word as a
// long, a float or a symbol. No OvroAPI types, so a fuzzer can feed it.
#pragma once

#include "value.h"

#include <string_view>
#include <vector>

// The words of one line: everything from the first '#' on is a comment, and
// words are separated by spaces, tabs, carriage returns, form feeds and
// vertical tabs. The views point into line.
std::vector<std::string_view> split_words(std::string_view line);

// A word that reads completely as a decimal integer within 64 bits is a long
// ("42", "-7", "+3"); one that reads completely as another number is a float
// ("0.5", "-1e-3", ".5", "1e400" gives inf, an integer too large for a long
// gives the nearest double, and "inf", "-inf", "infinity", "nan" in any case
// are floats); anything else is a symbol.
Value parse_word(std::string_view word);

// Whether parse_word reads the word as a number.
bool is_number_word(std::string_view word);
