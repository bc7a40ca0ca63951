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

// scipy.signal.ss2zpk, by a sounder route: the poles are the eigenvalues
// of A (SciPy finds them again as the roots of their own expansion); the
// numerator det(xI - A) (C (xI - A)^-1 B + D) is interpolated from the
// determinants of the system matrix [xI - A, B; -C, D] at order + 1 points
// on the circle through the largest pole (the unit circle if all are 0),
// its leading coefficients within 64 (n + 1) eps of its size there dropped
// (D == 0 gives a lower degree), and the zeroes are its roots; the gain is
// its leading coefficient, 0 with no zeroes when it is all 0. SciPy instead
// expands det(xI - A + BC) + (D - 1) det(xI - A), which cancels to rounding
// noise when C and D are small (a design of small gain), and drops leading
// coefficients below 1e-14 whatever their scale. Multiple zeroes are as
// ill-conditioned as ever: a zero of multiplicity m moves by about
// eps^(1/m). a, b and c must have the sizes that order says. Throws
// std::bad_alloc.
zpk_design state_space_to_zpk(const state_space &system);
