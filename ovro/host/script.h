// The script reader: cuts a script line into words and reads each word as a
// long, a float or a symbol. No OvroAPI types, so a fuzzer can feed it.
#pragma once

#include "value.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// The longest script line the host reads, in bytes: far more than a list of
// 32767 numbers needs, and a bound on what a file without line ends (a
// device, a binary file) can make the host hold.
constexpr size_t max_script_line_bytes = size_t{16} << 20;

// The bytes that an editor may put before the first line of a UTF-8 text.
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// What reading one script line gave.
enum class LineRead {
  line,          // a line, without its '\n' (the last one may have none)
  end,           // the end of the text, no line
  too_long,      // a line longer than the limit; nothing of it is kept
  out_of_memory, // the line could not be held
  read_error,    // the stream failed (its bad bit is set)
};

// Reads the next line of the stream into line. A line ends at "\n", "\r\n"
// or a "\r" alone (old Mac OS line ends).
LineRead read_script_line(std::istream &in, std::string &line, size_t max_bytes);

// The reason for a status other than line or end, as error messages give it.
std::string line_read_failure(LineRead status, size_t max_bytes);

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
