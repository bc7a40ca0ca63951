// Driver for the oracle comparison: reads filters, evaluates each on the
// frequency grid both with grid_evaluate_filter and with the plain sums,
// and prints every point's values as hexadecimal doubles (one JSON object
// a line) so that a high-precision reference can judge them exactly.
//
// Input, one filter a line: NAME N nb b[0] ... b[nb-1] na a[0] ... a[na-1]
// Output per filter: {"name", "n", "points": [[i, w, mag, phase, plain_mag,
// plain_phase], ...]} with the magnitude |B|/|A| and raw phase
// atan2(B) - atan2(A) formed by the object's own functions, and the plain
// columns from the reference sums, the plain ones' raw phase by the C
// library's atan2.
// A zero-pole filter is a line of its own:
//   zero_pole NAME N GAIN nz z[0].re z[0].im ... np p[0].re p[0].im ...
// every number as strtod reads it (hexadecimal floats for exact values);
// its output has the same form, with the magnitude gain |Z| / |P| and the
// raw phase arg Z - arg P from the object's root products, and the plain
// columns from the textbook products.
// A pure delay z^-K is a line of its own:
//   delay NAME N K
// its output gives for each point [i, w, mag, phase, phase_response,
// phase_delay, group_delay]: the magnitude and raw phase as above and the
// three phase lists as the object forms them (no plain columns: the literal
// sums of K + 1 terms would take longer than the rest together).
#include "reference_response.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"
#include "response/magnitude_values.h"
#include "response/phase_angles.h"
#include "response/root_products.h"
#include "response/unwrap.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string hex(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "\"%a\"", v);
  return text;
}

bool read_coefficients(std::istream &in, std::vector<double> &c) {
  std::size_t count = 0;
  if (!(in >> count)) {
    return false;
  }
  c.resize(count);
  for (double &v : c) {
    if (!(in >> v)) {
      return false;
    }
  }
  return true;
}

// The keyword that starts a zero-pole line.
const std::string zero_pole_keyword = "zero_pole";

bool read_number(std::istream &in, double &v) {
  std::string text;
  if (!(in >> text)) {
    return false;
  }
  char *end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

bool read_roots(std::istream &in, std::vector<double> &roots) {
  std::size_t count = 0;
  if (!(in >> count)) {
    return false;
  }
  roots.resize(2 * count);
  return std::all_of(roots.begin(), roots.end(), [&in](double &v) { return read_number(in, v); });
}

// Reads the rest of a zero-pole line and prints its points; false when the
// line is malformed.
bool zero_pole_filter(std::istream &in) {
  std::string name;
  int32_t n = 0;
  double gain = 0.0;
  std::vector<double> zeroes;
  std::vector<double> poles;
  if (!(in >> name >> n) || !read_number(in, gain) || !read_roots(in, zeroes) ||
      !read_roots(in, poles)) {
    return false;
  }
  const auto size = static_cast<std::size_t>(n);
  std::vector<double> w(size);
  radian_frequency_grid(n, w);
  std::vector<double> workspace(zero_pole_workspace_size(n));
  std::vector<complex_value> z(size), p(size), zt(size), pt(size);
  std::vector<double> exponents(size), magnitude(size), phase(size), plain_phase(size);
  grid_zero_pole_products(zeroes, zeroes.size() / 2, poles, poles.size() / 2, workspace, z, p,
                          exponents);
  zero_pole_magnitude(gain, z, p, exponents, magnitude);
  phase_angles(z, p, phase);
  evaluate_root_product(zeroes, zeroes.size() / 2, w, zt);
  evaluate_root_product(poles, poles.size() / 2, w, pt);
  raw_phase(zt, pt, plain_phase);
  std::cout << "{\"name\":\"" << name << "\",\"n\":" << n << ",\"points\":[";
  for (std::size_t i = 0; i < size; ++i) {
    const double plain_magnitude = (gain / complex_modulus(pt[i])) * complex_modulus(zt[i]);
    std::cout << (i == 0 ? "" : ",") << "[" << i << "," << hex(w[i]) << "," << hex(magnitude[i])
              << "," << hex(phase[i]) << "," << hex(plain_magnitude) << "," << hex(plain_phase[i])
              << "]";
  }
  std::cout << "]}\n";
  return true;
}

// The keyword that starts a pure-delay line.
const std::string delay_keyword = "delay";

// Reads the rest of a delay line and prints its points; false when the line
// is malformed.
bool delay_filter(std::istream &in) {
  std::string name;
  int32_t n = 0;
  std::size_t delay = 0;
  if (!(in >> name >> n >> delay) || n <= 0) {
    return false;
  }
  const auto size = static_cast<std::size_t>(n);
  std::vector<double> b(delay + 1, 0.0);
  b[delay] = 1.0;
  const std::vector<double> a = {1.0};
  std::vector<double> w(size + 1);
  radian_frequency_grid(n, w);
  std::vector<std::byte> workspace(grid_evaluation_workspace_size(n, b.size()));
  std::vector<complex_value> bv(size), av(size);
  const grid_filter_exponents e = grid_evaluate_filter(b, a, workspace, bv, av);
  std::vector<double> magnitude(size), phase(size), response(size), phase_delay(size), group(size);
  coefficient_magnitude(bv, av, e.numerator - e.denominator, magnitude);
  phase_angles(bv, av, phase);
  unwrap_phase_group(phase, w, response, phase_delay, group);
  std::cout << "{\"name\":\"" << name << "\",\"n\":" << n << ",\"points\":[";
  for (std::size_t i = 0; i < size; ++i) {
    std::cout << (i == 0 ? "" : ",") << "[" << i << "," << hex(w[i]) << "," << hex(magnitude[i])
              << "," << hex(phase[i]) << "," << hex(response[i]) << "," << hex(phase_delay[i])
              << "," << hex(group[i]) << "]";
  }
  std::cout << "]}\n";
  return true;
}

} // namespace

int main() {
  std::string name;
  int32_t n = 0;
  std::vector<double> b;
  std::vector<double> a;
  while (std::cin >> name) {
    if (name == delay_keyword) {
      if (!delay_filter(std::cin)) {
        break;
      }
      continue;
    }
    if (name == zero_pole_keyword) {
      if (!zero_pole_filter(std::cin)) {
        break;
      }
      continue;
    }
    if (!(std::cin >> n && read_coefficients(std::cin, b) && read_coefficients(std::cin, a))) {
      break;
    }
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> w(size);
    radian_frequency_grid(n, w);
    std::vector<std::byte> workspace(
        grid_evaluation_workspace_size(n, std::max(b.size(), a.size())));
    std::vector<complex_value> bv(size), av(size), bp(size), ap(size);
    const grid_filter_exponents e = grid_evaluate_filter(b, a, workspace, bv, av);
    evaluate_polynomial(b, w, bp);
    evaluate_polynomial(a, w, ap);
    std::vector<double> magnitude(size), phase(size), plain_magnitude(size), plain_phase(size);
    coefficient_magnitude(bv, av, e.numerator - e.denominator, magnitude);
    phase_angles(bv, av, phase);
    coefficient_magnitude(bp, ap, 0, plain_magnitude);
    raw_phase(bp, ap, plain_phase);
    std::cout << "{\"name\":\"" << name << "\",\"n\":" << n << ",\"points\":[";
    for (std::size_t i = 0; i < size; ++i) {
      std::cout << (i == 0 ? "" : ",") << "[" << i << "," << hex(w[i]) << "," << hex(magnitude[i])
                << "," << hex(phase[i]) << "," << hex(plain_magnitude[i]) << ","
                << hex(plain_phase[i]) << "]";
    }
    std::cout << "]}\n";
  }
  return 0;
}
