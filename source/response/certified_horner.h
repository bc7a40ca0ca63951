// The last stages of the grid evaluation (grid_evaluation.h): the bound of
// the double-double stage, and the escalation of the points it does not
// vouch for to fixed-point arithmetic of 256, 512 and then 1152 bits of
// fraction (fixed_point.h), each with unit values of its own precision and
// a bound of its own, until a bound vouches. Few points ever get here (the
// deep zeroes of combs, CIC decimators, notch powers), so it is scalar code
// written once over the limb count and the same on every build; being
// integer arithmetic it has no rounding mode and no fused operation to
// differ by.
//
// Error analysis; u = 2^-53. Read this before changing a constant below.
// - Premise for both: the plain stage's running sum R of a point (the sum of
//   |re| + |im| over the plain partial values, grid_evaluation.h) bounds
//   the exact partial values: each plain partial errs by at most 4.0006 u R
//   (the plain bound of the polynomial it is the value of, whose running sum
//   is part of R), so the sum of |re| + |im| of the exact partials at the
//   exact unit is at most R (1 + 5.66 nc u) <= 1.0005 R for nc < 2^39. It
//   also bounds the derivative: P'(e) = sum_{k >= 1} r_k e^(k-1), so
//   |P'(e)| <= 1.0005 R, and a unit off by delta moves the value by at most
//   1.001 delta R (the second-order term delta^2 nc^3 is far below that for
//   delta below 2^-100).
// - Double-double (double_double_horner_kernels.h): units within 2^-104 a
//   part, delta = 2^-103.5. A step's products of high parts and the sums of
//   high parts are exact; what is rounded or dropped are products and sums
//   of low parts, each below u^2 times the terms of the step, and the low
//   part of a partial is at most 4u times the terms of the step that formed
//   it. Counting every such rounding of one step against the terms
//   |r_k+1| |u| + |c_k| of that step and of the one before, and
//   |c_k| <= |r_k| + |r_k+1|, the step adds at most 300 u^2 times a sum of
//   |r| over three consecutive partials; so the whole is at most
//   dd_bound_factor u^2 R with room (dd_bound_factor = 1024 covers 300 * 3
//   and the unit's 1.001 * 2^-103.5 / u^2 = 5.7), and the final rounding to
//   plain parts adds u |v|.
// - Fixed point of F bits of fraction (ulp = 2^-F): each coefficient is
//   truncated onto the grid (exact unless it lies below the ulp), each part
//   of a complex product is two truncated products, each below one ulp (in
//   Gauss's form of three products, one shared by the two parts, of the
//   factors and their exact sums: fixed_point.h).
//   Horner's rule runs over the nonzero coefficients alone, r = c[k] +
//   u^g r across a gap of g, each gap's power formed once by squarings
//   (within g (delta + 2 sqrt 2 ulp) of u^g: a product adds 2 sqrt 2 ulp to
//   its factors' errors). So the arithmetic errs by at most (1 + 2 sqrt 2)
//   ulp a step, 3.84 (steps + 1) ulp in all (the powers of a unit within
//   2^-100 of the circle), and the unit's and powers' errors reach the value
//   through the partial values: the sum over the steps of g |r| is at most
//   the sum of the moduli of the dense partial values, 1.0005 R, so they add
//   1.001 (delta + 2 sqrt 2 ulp) R. The unit (fixed_unit_values.h) errs by
//   at most delta = 2^8 (10 + 2 sqrt 2) 1.001 ulp. At w = 0 it is exactly 1
//   and every product exact: only inexact coefficients count.
//   The rounding of the value to plain parts adds u |v|, and 2^-1074 for a
//   part that is subnormal.
// - Acceptance is the other stages': the bound at most
//   acceptance_tolerance |v|, so what grid_evaluation.h derives from the
//   tolerance holds here too.
// - The limit: a point that the 1152-bit bound does not vouch for either
//   keeps the 1152-bit value, rounded to plain parts. Its bound there is
//   about 2^-1140 R, so this happens only for values below some 2^-1088 of
//   the largest scaled coefficient, which no double (normal) can hold: far
//   past every filter tried (the deepest, a comb (1 - z^-64)^8, has values
//   near 1e-126 of it).
// What a change requires: another form of the double-double step changes
// dd_bound_factor; another unit algorithm changes the delta above; run
// test_certified_horner, which holds each bound to account against 113-bit
// and exact references, and pins it at points 2e-8 and 2 % either side of
// each threshold (a bound changed by more than 2e-8 of itself fails
// there: find those points again for the new bound).
#pragma once

#include "response/complex.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr double dd_bound_factor = 1024.0;

// The double-double stage's bound for a value v whose plain running sum is
// running.
double double_double_error_bound(double running, const complex_value &v);

// Whether a bound vouches for value v: bound <= acceptance_tolerance
// |v| (false for NaN).
bool bound_vouches(double bound, const complex_value &v);

// Fractions, in bits, of the escalation's levels, shortest first.
inline constexpr int certified_levels = 3;
inline constexpr int certified_fraction_bits[certified_levels] = {256, 512, 1152};

// The value of the scaled coefficients c (|c[k]| < 2) at point i of the
// grid of n points, in fixed point of certified_fraction_bits[level] bits,
// rounded to plain parts, and its bound (as above; running is the point's
// plain running sum): ulps * 2^-fraction_bits + rounding, kept in two parts
// since the first lies below the range of a double at the longest level.
struct certified_value {
  complex_value value;
  double ulps;
  int fraction_bits;
  double rounding;
};
certified_value certified_evaluate(std::span<const double> c, int32_t i, int32_t n, double running,
                                   int level);

// Whether the bound of v vouches for its value, compared without forming
// the bound itself (which may underflow).
bool certified_vouches(const certified_value &v);

// The stage for one polynomial on points first ... first + values.size() - 1
// of the grid of n points: for each listed point (counted from first) with
// redo_bit set in redo_for, the double-double value in values[point] is
// kept where its bound vouches; elsewhere the point is evaluated at each
// level in turn until a bound vouches, or the last level's value is kept.
void certify_points(std::span<const double> c, const double *running,
                    std::span<const int32_t> points, const std::uint8_t *redo_for,
                    std::uint8_t redo_bit, int32_t first, int32_t n,
                    std::span<complex_value> values);
