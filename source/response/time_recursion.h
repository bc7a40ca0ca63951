// The impulse and the step response of b(z)/a(z), a[0] taken as 1, with
// exactly the values of the difference equation run literally on a unit
// impulse or a unit step, but without the terms whose value is known: the
// numerator part of the impulse response is one coefficient per sample,
// that of the step response a running sum.
#pragma once

#include <span>

void impulse_response(std::span<const double> b, std::span<const double> a, std::span<double> y);
void step_response(std::span<const double> b, std::span<const double> a, std::span<double> y);
