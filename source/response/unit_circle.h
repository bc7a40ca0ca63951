// cos and sin of many angles at once, each within one unit in the last
// place: SLEEF's vector sincos four at a time where the build has it and
// the processor AVX2, the C library's elsewhere.
#pragma once

#include <span>

// cosines[i] = cos(w[i]) and sines[i] = sin(w[i]); both as long as w.
void unit_circle_values(std::span<const double> w, std::span<double> cosines,
                        std::span<double> sines);
