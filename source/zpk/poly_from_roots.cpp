// Multiplies out the linear factors (z - r_j) of a set of complex roots.
#include "zpk/poly_from_roots.h"

#include <cstddef>

void poly_from_roots(std::span<const complex_value> roots,
                     std::vector<complex_value> &coefficients) {
  coefficients.assign(roots.size() + 1, complex_value{0.0, 0.0});
  coefficients[0] = complex_value{1.0, 0.0};
  for (std::size_t j = 0; j < roots.size(); ++j) {
    const complex_value r = roots[j];
    // Running i downward lets every c[i] be formed from the coefficients as
    // they stood before this root, in place.
    for (std::size_t i = j + 1; i >= 1; --i) {
      complex_value product;
      complex_mul(coefficients[i - 1], r, product);
      complex_add(coefficients[i], {-product.re, -product.im}, coefficients[i]);
    }
  }
}
