// Output lines of the printer: the text form "BOX OUTLET SELECTOR VALUES..."
// and the JSON form, one object a line. Numbers print in the shortest form
// that reads back to the same double.
#pragma once

#include "value.h"

#include <cstdint>
#include <string>
#include <string_view>

// A long as an integer, a float in its shortest round-trip form ("1" for
// 1.0, "0.1", "1e+300"), infinities as "inf" and "-inf", any NaN as "nan";
// a symbol as its text.
std::string format_value(const Value &value);

// Each line form is written into line, replacing what it held; its storage
// stays for the next line.

// "BOX OUTLET SELECTOR V1 V2 ...", single spaces, none trailing.
void format_text_line(std::string &line, std::string_view box, int64_t outlet,
                      const ReceivedList &list);

// {"box":"BOX","outlet":N,"selector":"SEL","values":[...]} with no spaces:
// numbers as format_value gives them, except that infinities and NaN are
// the strings "inf", "-inf" and "nan" and a float -0 is -0.0 (JSON reads
// -0 as the integer 0); texts are escaped JSON strings.
void format_json_line(std::string &line, std::string_view box, int64_t outlet,
                      const ReceivedList &list);

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text as a JSON string literal, quotes included; bytes that are not
// valid UTF-8 are replaced by U+FFFD.
std::string json_string(std::string_view text);
