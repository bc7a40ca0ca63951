// Direct evaluation on the grid: the plain coefficient sum P(e^jw), which
// the accurate grid evaluation is checked against, and the zero/pole
// products that magnitude and phase use in zero-pole form.
#pragma once

#include "response/complex.h"

#include <cstddef>
#include <span>

// values[i] = P(e^{j w[i]}) = sum_k c[k] cos(k w) - j sum_k c[k] sin(k w)
// for P(z) = sum_k c[k] z^-k. An empty array gives 0 everywhere.
void evaluate_polynomial(std::span<const double> coefficients, std::span<const double> w,
                         std::span<complex_value> values);

// values[i] = product over the roots r_k of (e^{j w[i]} - r_k), multiplied
// in stored order from (1, 0). roots holds real and imaginary parts
// interleaved; root_count of them are used (at most roots.size() / 2).
void evaluate_root_product(std::span<const double> roots, std::size_t root_count,
                           std::span<const double> w, std::span<complex_value> values);

// |value|, as the square root of re^2 + im^2.
double complex_modulus(const complex_value &value);
