// Analog lowpass prototypes, written as scipy.signal.buttap, cheb1ap and
// cheb2ap compute them, step for step, so that the roots agree with SciPy's
// to the last bits and come in the same order.
#include "design/analog_prototypes.h"

#include "design/root_product.h"

#include <cmath>
#include <numbers>

namespace {

using complex = std::complex<double>;

// The points -exp(j pi m / (2n)), m = -n+1, -n+3, ..., n-1: the left half
// of the unit circle, the middle one exactly -1 for odd n.
std::vector<complex> unit_circle_poles(int order) {
  std::vector<complex> poles;
  poles.reserve(static_cast<std::size_t>(order));
  for (int m = -order + 1; m < order; m += 2) {
    const double angle = std::numbers::pi * m / (2.0 * order);
    poles.push_back(-complex(std::cos(angle), std::sin(angle)));
  }
  return poles;
}

} // namespace

zpk_design butterworth_prototype(int order) { return {{}, unit_circle_poles(order), 1.0}; }

zpk_design chebyshev1_prototype(int order, double ripple_decibels) {
  const double epsilon = std::sqrt(std::pow(10.0, 0.1 * ripple_decibels) - 1.0);
  const double mu = 1.0 / order * std::asinh(1.0 / epsilon);
  zpk_design prototype;
  prototype.poles.reserve(static_cast<std::size_t>(order));
  for (int m = -order + 1; m < order; m += 2) {
    const double theta = std::numbers::pi * m / (2.0 * order);
    prototype.poles.push_back(-std::sinh(complex(mu, theta)));
  }
  prototype.gain = negated_product(prototype.poles).real();
  if (order % 2 == 0) {
    prototype.gain = prototype.gain / std::sqrt(1.0 + epsilon * epsilon);
  }
  return prototype;
}

zpk_design chebyshev2_prototype(int order, double attenuation_decibels) {
  const double delta = 1.0 / std::sqrt(std::pow(10.0, 0.1 * attenuation_decibels) - 1.0);
  const double mu = std::asinh(1.0 / delta) / order;
  zpk_design prototype;
  // Zeroes at j / sin(m pi / (2n)), m as for the poles but without m = 0
  // (the zero at infinity of an odd order).
  for (int m = -order + 1; m < order; m += 2) {
    if (m != 0) {
      prototype.zeroes.emplace_back(0.0, 1.0 / std::sin(m * std::numbers::pi / (2.0 * order)));
    }
  }
  // The Butterworth poles squeezed onto an ellipse, then inverted.
  prototype.poles = unit_circle_poles(order);
  const double sinh_mu = std::sinh(mu);
  const double cosh_mu = std::cosh(mu);
  for (complex &pole : prototype.poles) {
    pole = 1.0 / complex(sinh_mu * pole.real(), cosh_mu * pole.imag());
  }
  prototype.gain = (negated_product(prototype.poles) / negated_product(prototype.zeroes)).real();
  return prototype;
}
