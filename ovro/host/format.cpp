// Printing values and printer lines in text and JSON form.
#include "format.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace {

// The forms are appended to the line in place: a string of its own for each
// number (most are longer than a short string holds) would be a heap
// request a number, some 200,000 a message of six lists of 32767.
void append_double(std::string &line, double value) {
  if (std::isnan(value)) {
    line += "nan";
  } else if (std::isinf(value)) {
    line += value < 0 ? "-inf" : "inf";
  } else {
    // The longest shortest form of a double is 24 characters ("-2.2250738585072014e-308").
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    line.append(buffer, result.ptr);
  }
}

void append_long(std::string &line, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  line.append(buffer, result.ptr);
}

void append_value(std::string &line, const Value &value) {
  if (const auto *number = std::get_if<int64_t>(&value)) {
    append_long(line, *number);
  } else if (const auto *number = std::get_if<double>(&value)) {
    append_double(line, *number);
  } else {
    line += std::get<std::string>(value);
  }
}

void append_json_value(std::string &line, const Value &value) {
  if (const auto *number = std::get_if<double>(&value); number && !std::isfinite(*number)) {
    std::string text;
    append_double(text, *number);
    line += json_string(text);
  } else if (number && *number == 0 && std::signbit(*number)) {
    line += "-0.0";
  } else if (const auto *text = std::get_if<std::string>(&value)) {
    line += json_string(*text);
  } else {
    append_value(line, value);
  }
}

} // namespace

std::string format_value(const Value &value) {
  std::string text;
  append_value(text, value);
  return text;
}

void format_text_line(std::string &line, std::string_view box, int64_t outlet,
                      const ReceivedList &list) {
  line.assign(box);
  line += ' ';
  append_long(line, outlet);
  line += ' ';
  line += list.selector;
  for (const Value &value : list.values) {
    line += ' ';
    append_value(line, value);
  }
}

void format_json_line(std::string &line, std::string_view box, int64_t outlet,
                      const ReceivedList &list) {
  line.assign("{\"box\":");
  line += json_string(box);
  line += ",\"outlet\":";
  append_long(line, outlet);
  line += ",\"selector\":";
  line += json_string(list.selector);
  line += ",\"values\":[";
  for (size_t i = 0; i < list.values.size(); ++i) {
    if (i > 0) {
      line += ',';
    }
    append_json_value(line, list.values[i]);
  }
  line += "]}";
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length of the sequence and the range of its second byte, which
    // rules out overlong forms, surrogates and values above U+10FFFF.
    size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    if (text.size() - i < length) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
