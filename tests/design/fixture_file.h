// Reads one of the JSON fixtures that make_spectral_fixtures.py writes from
// SciPy, and maps their window names onto window_spec.
#pragma once

#include "design/windows.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

inline nlohmann::json read_fixture(const std::string &name) {
  const std::string path = std::string(DESIGN_FIXTURES_DIR) + "/" + name;
  std::ifstream file(path);
  if (!file) {
    throw std::runtime_error("cannot open the fixture " + path);
  }
  return nlohmann::json::parse(file);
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
