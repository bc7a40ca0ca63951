// Driver for the oracle comparison: reads filters, evaluates each on the
// frequency grid both with grid_evaluate_filter and with the plain sums,
// and prints every point's values as hexadecimal doubles (one JSON object
// a line) so that a high-precision reference can judge them exactly.
//
// Input, one filter a line: NAME N nb b[0] ... b[nb-1] na a[0] ... a[na-1]
// Output per filter: {"name", "n", "points": [[i, w, mag, phase, plain_mag,
// plain_phase], ...]} with the magnitude |B|/|A| and raw phase
// atan2(B) - atan2(A) formed as the object forms them.
#include "reference_response.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"
#include "response/magnitude_values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string hex(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "\"%a\"", v);
  return text;
}

double magnitude(const complex_value &b, const complex_value &a, int32_t exponent) {
  double m = 0.0;
  coefficient_magnitude({&b, 1}, {&a, 1}, exponent, {&m, 1});
  return m;
}

double raw_phase(const complex_value &b, const complex_value &a) {
  return std::atan2(b.im, b.re) - std::atan2(a.im, a.re);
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

} // namespace

int main() {
  std::string name;
  int32_t n = 0;
  std::vector<double> b;
  std::vector<double> a;
  while (std::cin >> name >> n && read_coefficients(std::cin, b) &&
         read_coefficients(std::cin, a)) {
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> w(size);
    radian_frequency_grid(n, w);
    std::vector<std::byte> workspace(
        grid_evaluation_workspace_size(n, std::max(b.size(), a.size())));
    std::vector<complex_value> bv(size), av(size), bp(size), ap(size);
    const grid_filter_exponents e = grid_evaluate_filter(b, a, workspace, bv, av);
    evaluate_polynomial(b, w, bp);
    evaluate_polynomial(a, w, ap);
    std::cout << "{\"name\":\"" << name << "\",\"n\":" << n << ",\"points\":[";
    for (std::size_t i = 0; i < size; ++i) {
      std::cout << (i == 0 ? "" : ",") << "[" << i << "," << hex(w[i]) << ","
                << hex(magnitude(bv[i], av[i], e.numerator - e.denominator)) << ","
                << hex(raw_phase(bv[i], av[i])) << "," << hex(magnitude(bp[i], ap[i], 0)) << ","
                << hex(raw_phase(bp[i], ap[i])) << "]";
    }
    std::cout << "]}\n";
  }
  return 0;
}
