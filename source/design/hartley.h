// The fast Hartley transform of a power-of-two length, in place: the real
// transform the real spectra are built on.
#pragma once

#include <cstddef>
#include <span>

// True when n is a power of two >= 1, the lengths the transform takes.
bool hartley_length_valid(std::size_t n);

// In-place unnormalised discrete Hartley transform
//   H[k] = sum_n x[n] cas(2 pi n k / N),  cas = cos + sin,
// N = data.size(). Applying it twice gives N times the input. Radix 2,
// decimation in time, each twiddle computed directly by sin and cos, so the
// error of each output stays within C log2(N) eps sum|x[n]| and the rms
// error within C log2(N) eps of the rms value (C measured below 0.3 for
// N = 1 ... 2^16). Throws std::invalid_argument when N is not a
// power of two >= 1, std::bad_alloc when the twiddle table (N/4 + 1 pairs)
// cannot be allocated.
void hartley_transform(std::span<double> data);
