// Spectra of a real sequence of power-of-two length, computed through the
// fast Hartley transform: numpy.fft.rfft, numpy.fft.irfft and |rfft|^2.
#pragma once

#include <complex>
#include <span>

// X[k] = sum_n x[n] e^{-2 pi j n k / N} for k = 0..N/2 (numpy.fft.rfft).
// N = x.size() a power of two >= 1, spectrum.size() == N/2 + 1. Each value
// is within C log2(N) eps sum|x[n]| (C measured below 0.3). Throws
// std::invalid_argument on other sizes, std::bad_alloc when the work arrays
// cannot be allocated.
void real_dft(std::span<const double> x, std::span<std::complex<double>> spectrum);

// numpy.fft.irfft(spectrum, n = x.size()): the real sequence x of length N
// (a power of two >= 1) whose real_dft is the Hermitian extension of
// spectrum (spectrum.size() == N/2 + 1). As numpy does, the imaginary parts
// of spectrum[0] and, for N >= 2, spectrum[N/2] are ignored. Throws as
// real_dft.
void inverse_real_dft(std::span<const std::complex<double>> spectrum, std::span<double> x);

// power[k] = |X[k]|^2 for k = 0..N/2 with X = real_dft(x); power.size() ==
// N/2 + 1. Throws as real_dft.
void power_spectrum(std::span<const double> x, std::span<double> power);
