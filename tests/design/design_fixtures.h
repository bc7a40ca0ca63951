// Reading the SciPy fixtures (fixtures/, written by make_fixtures.py) and
// comparing root sets, shared by the differential design tests.
#pragma once

#include "design/zpk_design.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

inline nlohmann::json read_design_fixture(const std::string &name) {
  std::ifstream in(std::string(SORVANE_DESIGN_FIXTURES) + "/" + name);
  if (!in) {
    throw std::runtime_error("cannot read fixture " + name);
  }
  return nlohmann::json::parse(in);
}

inline std::vector<std::complex<double>> roots_of(const nlohmann::json &pairs) {
  std::vector<std::complex<double>> roots;
  for (const auto &pair : pairs) {
    roots.emplace_back(pair[0].get<double>(), pair[1].get<double>());
  }
  return roots;
}

inline zpk_design zpk_of(const nlohmann::json &j) {
  return {roots_of(j["zeroes"]), roots_of(j["poles"]), j["gain"].get<double>()};
}

// The worst error of ours against the reference roots, matched as sets:
// each reference root takes the nearest of our roots not yet taken; the
// error is relative to the reference root's magnitude (absolute for a root
// at 0). Infinite when the counts differ.
inline double root_set_error(std::vector<std::complex<double>> ours,
                             const std::vector<std::complex<double>> &reference) {
  if (ours.size() != reference.size()) {
    return std::numeric_limits<double>::infinity();
  }
  double worst = 0.0;
  for (const auto &r : reference) {
    const auto nearest = std::min_element(ours.begin(), ours.end(), [&](auto x, auto y) {
      return std::abs(x - r) < std::abs(y - r);
    });
    const double scale = std::abs(r) > 0.0 ? std::abs(r) : 1.0;
    worst = std::max(worst, std::abs(*nearest - r) / scale);
    ours.erase(nearest);
  }
  return worst;
}

inline double relative_error(double ours, double reference) {
  return reference != 0.0 ? std::abs(ours - reference) / std::abs(reference) : std::abs(ours);
}

// The worst difference of two coefficient lists relative to the largest
// reference coefficient. Infinite when the sizes differ.
inline double coefficient_difference(const std::vector<double> &ours,
                                     const std::vector<double> &reference) {
  if (ours.size() != reference.size()) {
    return std::numeric_limits<double>::infinity();
  }
  double scale = 0.0;
  double worst = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    scale = std::max(scale, std::abs(reference[i]));
    worst = std::max(worst, std::abs(ours[i] - reference[i]));
  }
  return scale > 0.0 ? worst / scale : worst;
}
