// Accurate and quick values of the numerator and denominator polynomials on
// the frequency grid. Each value is the exact response of the stored
// coefficients at the grid's own frequency w_i (the double that the grid
// forms), rounded once: Horner's rule in plain arithmetic where a running
// error bound shows it is good enough, Horner's rule in double-double where
// it is not. No sine or cosine is called per coefficient: each point takes
// cos and sin of its own w_i once, and the double-double values come from a
// few cos and sin values of multiples of pi/N formed once per call,
// corrected for the small difference between w_i and i*pi/N.
#pragma once

#include "response/complex.h"
#include "response/unit_values.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Largest relative error, in modulus, that a plain value may carry and
// still be kept; a point whose bound is larger is evaluated again in
// double-double.
inline constexpr double grid_evaluation_tolerance = 3e-11;

// Number of doubles of workspace that grid_evaluate needs for n points.
std::size_t grid_evaluation_workspace_size(int32_t n);

// For P(z) = sum_k c[k] z^-k and each grid point i of n = values.size():
// values[i].re = c[0] + sum_{k>=1} c[k] cos(k w_i) and
// values[i].im = -sum_{k>=1} c[k] sin(k w_i). An empty array gives 0.
// Coefficients that are not finite give what the plain sums term by term
// give.
void grid_evaluate(std::span<const double> coefficients, std::span<double> workspace,
                   std::span<complex_value> values);

// Both polynomials of a filter on the same grid, sharing one table.
void grid_evaluate_filter(std::span<const double> numerator, std::span<const double> denominator,
                          std::span<double> workspace, std::span<complex_value> numerator_values,
                          std::span<complex_value> denominator_values);

// With true, the portable loops run even where the processor has AVX2 and
// FMA; both give the same bits, which the tests check with this.
void grid_evaluation_force_portable(bool portable);
