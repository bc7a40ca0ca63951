// A digital zero-pole-gain design as a cascade of second-order sections and
// back, as scipy.signal.zpk2sos and sos2zpk convert them.
#pragma once

#include "design/zpk_design.h"

#include <span>
#include <vector>

// One row of SciPy's sos array: b0 b1 b2 a0 a1 a2, a0 == 1, in powers of
// z^-1: (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
struct biquad_section {
  double b[3];
  double a[3];
};

// scipy.signal.zpk2sos(z, p, k, pairing='nearest') for a digital filter:
// roots at the origin pad the shorter list and make the count even, then
// from the last section back to the first each takes the remaining pole
// nearest the unit circle, its conjugate (or the next real pole nearest
// the circle) and the nearest zeroes; the gain scales the first section's
// numerator. (max(zeroes, poles) + 1) / 2 sections; none but [gain 0 0 1 0
// 0] when there are no roots. Complex roots must come in conjugate pairs
// (equal to 100 eps of their magnitude, which are averaged); a complex
// root without its conjugate is a precondition violation and gives NaN
// sections. Throws std::bad_alloc.
std::vector<biquad_section> zpk_to_sections(const zpk_design &design);

// scipy.signal.sos2zpk: each section contributes two zeroes and two poles
// (roots at the origin where its leading coefficients are 0: b0 == 0 or
// a0 == 0 gives a root at infinity in z^-1, reported at the origin as SciPy
// does), the gain the product of the sections' b0 / a0. Each section needs
// a0 != 0 or a1 != 0 or a2 != 0 and likewise for b. Throws std::bad_alloc.
zpk_design sections_to_zpk(std::span<const biquad_section> sections);
