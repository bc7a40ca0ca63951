// A zero-pole-gain design as a single-input single-output state-space
// system and back, as scipy.signal.zpk2ss and ss2zpk convert them.
#pragma once

#include "design/zpk_design.h"

#include <vector>

// x' = A x + B u, y = C x + D u (or the same recursion in z).
struct state_space {
  int order;             // n >= 0
  std::vector<double> a; // A, n x n row-major
  std::vector<double> b; // B, n x 1
  std::vector<double> c; // C, 1 x n
  double d;
};

// scipy.signal.zpk2ss: the controller canonical form of
// gain * prod(x - z) / prod(x - p) (first row of A the negated denominator
// coefficients after the leading 1, ones below the diagonal, B = e1), with
// both polynomials expanded as expand_design does. Precondition: no more
// zeroes than poles. No poles gives order 0 and D = gain (SciPy gives an
// order-1 system of zero matrices there). Throws std::bad_alloc.
state_space zpk_to_state_space(const zpk_design &design);

// scipy.signal.ss2zpk: the poles are the eigenvalues of A; the numerator
// is det(xI - A + BC) + (D - 1) det(xI - A), each determinant expanded from
// the eigenvalues of its matrix, its leading coefficients within rounding
// of zero dropped, and the zeroes are its roots. The gain is its leading
// coefficient. As in SciPy the numerator is a difference of two nearly
// equal polynomials when D == 0, so the zeroes lose accuracy when C B is
// small against A. Throws std::bad_alloc.
zpk_design state_space_to_zpk(const state_space &system);
