// The impulse and the step response of b(z)/a(z), a[0] taken as 1, with
// exactly the values of the difference equation run literally on a unit
// impulse or a unit step, but without the terms whose value is known: the
// numerator part of the impulse response is one coefficient per sample,
// that of the step response a running sum.
#pragma once

#include <span>

void impulse_response(std::span<const double> b, std::span<const double> a, std::span<double> y);
void step_response(std::span<const double> b, std::span<const double> a, std::span<double> y);

// Both at once, each equal to the function above: the two recursions run
// side by side, so that each one's chain of subtractions fills the other's
// waiting time. step and impulse have the same length.
void step_and_impulse_responses(std::span<const double> b, std::span<const double> a,
                                std::span<double> step, std::span<double> impulse);
