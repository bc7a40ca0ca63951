// Kernel text of the raw phase and the coefficient form's magnitude in one
// pass over the values, over a lane type (lanes.h): the magnitude's square
// roots and division run beside the arctangents of the phase instead of in
// a pass of their own, with the bits of each kernel alone.
#pragma once

#include "response/complex.h"
#include "response/magnitude_values_kernels.h"
#include "response/phase_angles_kernels.h"

#include <cstdint>

namespace {

// phi[i] as raw_phase_angles gives it and magnitude[i] as
// coefficient_magnitude_ratio gives it, for i < count, a multiple of the
// lane's width.
template <typename Lane>
void raw_phase_and_magnitude(const complex_value *b, const complex_value *a, double factor,
                             double *phi, double *magnitude, int32_t count,
                             double (*point_magnitude)(const complex_value &, const complex_value &,
                                                       double)) {
  magnitude_companion<Lane, raw_phase_chunk> companion{b,  a,  factor, magnitude, point_magnitude,
                                                       {}, {}, {}};
  raw_phase_angles_with<Lane>(b, a, phi, count, companion);
}

} // namespace
