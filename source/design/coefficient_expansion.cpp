// Root products expanded into polynomial coefficients in complex
// double-double (response/double_double.h), rounded to double once.
#include "design/coefficient_expansion.h"

#include "response/double_double.h"

#include <cstddef>

namespace {

using dd = double_double<double>;

struct complex_dd {
  dd re;
  dd im;
};

// prod(1 - r x) over the roots, ascending powers of x.
std::vector<complex_dd> root_product(const std::vector<std::complex<double>> &roots) {
  std::vector<complex_dd> c(roots.size() + 1, complex_dd{{0.0, 0.0}, {0.0, 0.0}});
  c[0].re = {1.0, 0.0};
  for (std::size_t k = 0; k < roots.size(); ++k) {
    const double x = roots[k].real();
    const double y = roots[k].imag();
    // c[i] -= r * c[i - 1], from the top down so that c[i - 1] is still
    // the previous product's.
    for (std::size_t i = k + 1; i > 0; --i) {
      const complex_dd &p = c[i - 1];
      const dd re = dd_add(dd_mul(p.re, x), dd_neg(dd_mul(p.im, y)));
      const dd im = dd_add(dd_mul(p.im, x), dd_mul(p.re, y));
      c[i].re = dd_add(c[i].re, dd_neg(re));
      c[i].im = dd_add(c[i].im, dd_neg(im));
    }
  }
  return c;
}

std::vector<double> rounded_real_parts(const std::vector<complex_dd> &c, double scale) {
  std::vector<double> rounded(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    const dd scaled = dd_mul(c[i].re, scale);
    rounded[i] = scaled.hi + scaled.lo;
  }
  return rounded;
}

} // namespace

coefficient_design expand_design(const zpk_design &design) {
  return {rounded_real_parts(root_product(design.zeroes), design.gain),
          rounded_real_parts(root_product(design.poles), 1.0)};
}
