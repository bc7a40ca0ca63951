// Multiplies out the linear factors (z - r_j) of a set of complex roots.
#include "zpk/poly_from_roots.h"

#include <cstddef>

void poly_from_roots(std::span<const zpk_complex> roots, std::vector<zpk_complex> &coefficients) {
  coefficients.assign(roots.size() + 1, zpk_complex{0.0, 0.0});
  coefficients[0] = zpk_complex{1.0, 0.0};
  for (std::size_t j = 0; j < roots.size(); ++j) {
    const zpk_complex r = roots[j];
    // Running i downward lets every c[i] be formed from the coefficients as
    // they stood before this root, in place.
    for (std::size_t i = j + 1; i >= 1; --i) {
      const zpk_complex previous = coefficients[i - 1];
      coefficients[i].re -= previous.re * r.re - previous.im * r.im;
      coefficients[i].im -= previous.re * r.im + previous.im * r.re;
    }
  }
}
