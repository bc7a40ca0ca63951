// Reference implementations for the core tests: the literal coefficient
// sums, root products, raw phase and difference equation, written straight
// from their formulas so that the object's faster evaluations can be checked
// against them (often bit for bit).
#pragma once

#include "response/complex.h"

#include <cstddef>
#include <span>

// values[i] = P(e^{j w[i]}) = sum_k c[k] cos(k w) - j sum_k c[k] sin(k w)
// for P(z) = sum_k c[k] z^-k. An empty array gives 0 everywhere.
void evaluate_polynomial(std::span<const double> coefficients, std::span<const double> w,
                         std::span<complex_value> values);

// values[i] = product over the roots r_k of (e^{j w[i]} - r_k), multiplied
// in stored order from (1, 0) with complex_add and complex_mul, e^{j w[i]}
// from grid_cos_sin: w is the grid of w.size() points. roots holds
// real and imaginary parts interleaved; root_count of them are used (at most
// roots.size() / 2).
void evaluate_root_product(std::span<const double> roots, std::size_t root_count,
                           std::span<const double> w, std::span<complex_value> values);

// arg(numerator) - arg(denominator) at every point, each angle by the C
// library's atan2, so the result lies between -2pi and 2pi.
void raw_phase(std::span<const complex_value> numerator_values,
               std::span<const complex_value> denominator_values, std::span<double> phi);

// y[i] = sum_j b[j] x[i-j] - sum_{k>=1} a[k] y[i-k], every term reaching
// before sample 0 left out. a[0] is never read: it is taken as 1. y must be
// as long as x; it is overwritten. The terms of one sample are summed in a
// fixed order: numerator terms by rising j, then denominator terms by
// rising k.
void difference_equation(std::span<const double> b, std::span<const double> a,
                         std::span<const double> x, std::span<double> y);

// The input sequences of the two time responses.
void unit_impulse(std::span<double> x);
void unit_step(std::span<double> x);
