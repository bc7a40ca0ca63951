// The filter's direct-form difference equation, run from rest: the time
// responses are computed with it.
#pragma once

#include <span>

// y[i] = sum_j b[j] x[i-j] - sum_{k>=1} a[k] y[i-k], every term reaching
// before sample 0 left out. a[0] is never read: it is taken as 1. y must be
// as long as x; it is overwritten.
void difference_equation(std::span<const double> b, std::span<const double> a,
                         std::span<const double> x, std::span<double> y);

// The input sequences of the two time responses.
void unit_impulse(std::span<double> x);
void unit_step(std::span<double> x);
