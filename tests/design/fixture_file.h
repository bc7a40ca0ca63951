// Reads one of the JSON fixtures that make_spectral_fixtures.py writes from
// SciPy, maps their window names onto window_shape and names Kaiser betas.
#pragma once

#include "design/windows.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

inline nlohmann::json read_fixture(const std::string &name) {
  const std::string path = std::string(SORVANE_DESIGN_FIXTURES) + "/" + name;
  std::ifstream file(path);
  if (!file) {
    throw std::runtime_error("cannot open the fixture " + path);
  }
  return nlohmann::json::parse(file);
}

// A Kaiser beta in a test name: 26 as "26", 0.5 as "0p5" (tenths at most).
inline std::string beta_name(double beta) {
  const long tenths = std::lround(beta * 10);
  const std::string whole = std::to_string(tenths / 10);
  return tenths % 10 == 0 ? whole : whole + "p" + std::to_string(tenths % 10);
}

inline window_kind window_kind_named(const std::string &name) {
  const std::pair<const char *, window_kind> kinds[] = {{"rectangular", window_kind::rectangular},
                                                        {"bartlett", window_kind::bartlett},
                                                        {"hann", window_kind::hann},
                                                        {"hamming", window_kind::hamming},
                                                        {"blackman", window_kind::blackman},
                                                        {"kaiser", window_kind::kaiser}};
  for (const auto &[text, kind] : kinds) {
    if (name == text) {
      return kind;
    }
  }
  throw std::runtime_error("unknown window " + name);
}
