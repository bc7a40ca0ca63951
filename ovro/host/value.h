// Values as the headless host handles them, free of OvroAPI types: a word of
// a script, an entry of a JSON dictionary and a list that reached the printer
// are all made of these.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A long atom, a float atom or a symbol atom (held as its text).
using Value = std::variant<int64_t, double, std::string>;

// One list as it left an outlet.
struct ReceivedList {
  std::string selector;
  std::vector<Value> values;
};
