// Analog lowpass prototypes in s with their cutoff at 1 rad/s, in the
// conventions of scipy.signal.buttap, cheb1ap and cheb2ap (the same root
// order and the same gain), so that the designs built on them match SciPy's.
#pragma once

#include "design/zpk_design.h"

// Butterworth of order n >= 1: no zeroes, n poles on the left half of the
// unit circle, gain 1.
zpk_design butterworth_prototype(int order);

// Chebyshev type 1 of order n >= 1 with ripple_decibels > 0 of passband
// ripple: no zeroes, n poles on an ellipse; the gain makes the peak of the
// passband 1 (0 dB at s = 0 for odd n, -ripple there for even n).
zpk_design chebyshev1_prototype(int order, double ripple_decibels);

// Chebyshev type 2 of order n >= 1 with attenuation_decibels > 0 of minimum
// stopband attenuation, reached first at 1 rad/s: 2 * (n / 2) zeroes on the
// imaginary axis, n poles, unit gain at s = 0.
zpk_design chebyshev2_prototype(int order, double attenuation_decibels);
