// The product of the negated roots, prod(-r): the value at 0 of a monic
// polynomial with those roots, which the prototypes and the frequency
// transformations divide out to keep their gains. Internal to the design
// library.
#pragma once

#include <complex>
#include <vector>

// In the roots' order, as numpy.prod multiplies them; 1 for no roots.
inline std::complex<double> negated_product(const std::vector<std::complex<double>> &roots) {
  std::complex<double> product = 1.0;
  for (const std::complex<double> &root : roots) {
    product *= -root;
  }
  return product;
}
