// Tests of the fast Hartley transform and the real spectra built on it,
// against a DFT in 113-bit arithmetic (GCC's __float128) at every power of
// two from 1 to 2^16, with error bounds of the form C log2(N) eps sum|x|.
// Each case prints the measured constants (the README's table).
#include "design/hartley.h"
#include "design/real_spectrum.h"

#include <quadmath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quad = __float128;

// A plain pair, because the standard leaves std::complex unspecified for types other than its own
// floating-point types.
struct quad_complex {
  quad re;
  quad im;
};

// The spacing of doubles at 1, 2^-52, which is twice the largest relative error of one rounded
// operation.
constexpr double eps = std::numeric_limits<double>::epsilon();
// Computed in quad arithmetic from atan(1) = pi / 4; M_PI holds only 53 bits and would spoil every
// twiddle.
const quad quad_pi = 4 * atanq(1);

// The forward DFT X[k] = sum_n z[n] e^{-2 pi j n k / N} of a complex
// sequence, radix 2 in 113-bit arithmetic with each twiddle from its own
// cosq and sinq: within some log2(N) 2^-112 sum|z| of the exact values,
// far below the double errors measured against it.
std::vector<quad_complex> quad_dft(std::vector<quad_complex> z) {
  // The length must be a power of two, as the halvings below rely on it. For n = 1 all the loops
  // are skipped and the input is returned, which is its own DFT.
  const std::size_t n = z.size();
  // Puts the input in bit-reversed order, which lets the stages below work in place. j is the
  // reversal of i, counted up from the top bit: leading ones are cleared and the next zero is set.
  // For n = 8 it runs 0, 4, 2, 6, 1, 5, 3, 7.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) {
      j ^= bit;
    }
    j ^= bit;
    // Each pair is met twice, as (i, j) and (j, i); swapping only for i < j keeps the second
    // meeting from undoing the first.
    if (i < j) {
      std::swap(z[i], z[j]);
    }
  }
  std::vector<quad_complex> twiddle(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) {
    const quad angle = 2 * quad_pi * static_cast<quad>(k) / static_cast<quad>(n);
    twiddle[k] = {cosq(angle), -sinq(angle)};
  }
  // Each stage joins pairs of finished DFTs of length h into DFTs of length m = 2h, until m
  // reaches n.
  for (std::size_t m = 2; m <= n; m *= 2) {
    const std::size_t h = m / 2;
    for (std::size_t start = 0; start < n; start += m) {
      for (std::size_t k = 0; k < h; ++k) {
        // One table serves all stages: e^(-2 pi j k / m) is entry k n / m. For n = 8, m = 4 and k
        // = 1 that is entry 2, an angle of pi / 2.
        const quad_complex w = twiddle[k * (n / m)];
        // a and b are copies, since both places are overwritten below and the second result still
        // needs the old a.
        const quad_complex a = z[start + k];
        const quad_complex b = z[start + k + h];
        const quad_complex t{w.re * b.re - w.im * b.im, w.re * b.im + w.im * b.re};
        z[start + k] = {a.re + t.re, a.im + t.im};
        z[start + k + h] = {a.re - t.re, a.im - t.im};
      }
    }
  }
  return z;
}

// Widening a double to quad is exact, so the reference transforms the very same input as the code
// under test.
std::vector<quad_complex> quad_dft_of_real(const std::vector<double> &x) {
  std::vector<quad_complex> z(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    z[i] = {x[i], 0};
  }
  return quad_dft(std::move(z));
}

// The sum bounds the magnitude of every DFT value, because each twiddle has magnitude 1. That
// makes it the natural size to measure absolute errors against.
double absolute_sum(const std::vector<double> &x) {
  double s = 0;
  for (const double v : x) {
    s += std::abs(v);
  }
  return s;
}

// The bound's scale log2(N) eps, with log2(1) taken as 1.
double log_eps(std::size_t n) { return std::max(1.0, std::log2(static_cast<double>(n))) * eps; }

// The test signals: uniform noise, a constant, and an off-bin sinusoid plus
// a step (large values next to small ones).
enum class signal { noise, constant, tone };

// The seed depends only on n, so repeated calls give the same signal, and the tests that call x()
// all see the same input for a given case.
std::vector<double> make_signal(signal kind, std::size_t n) {
  std::vector<double> x(n);
  std::mt19937_64 generator(0x5eed + n);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    switch (kind) {
    case signal::noise:
      x[i] = value(generator);
      break;
    case signal::constant:
      x[i] = 0.7;
      break;
    case signal::tone:
      // 0.3 radians a sample is no rational multiple of 2 pi, so the sinusoid falls on no bin at
      // any length and spreads over the whole spectrum. The step of 1e-3 covers the first half.
      x[i] = std::sin(0.3 * t + 0.1) * 3.0 + (2 * i < n ? 1e-3 : 0.0);
      break;
    }
  }
  return x;
}

struct spectrum_case {
  signal kind;
  int log2_length;
};

// The names are picked by the enumerator's value, so their order must follow that of signal.
std::string case_name(const testing::TestParamInfo<spectrum_case> &info) {
  const char *names[] = {"noise", "constant", "tone"};
  return std::string(names[static_cast<int>(info.param.kind)]) + "_length_2e" +
         std::to_string(info.param.log2_length);
}

// Three signals at 17 lengths, from 2^0 to 2^16, make 51 cases. Lengths 1 and 2 matter because
// there the bins 0 and N/2 make up the whole spectrum.
std::vector<spectrum_case> all_cases() {
  std::vector<spectrum_case> cases;
  for (const signal kind : {signal::noise, signal::constant, signal::tone}) {
    for (int k = 0; k <= 16; ++k) {
      cases.push_back({kind, k});
    }
  }
  return cases;
}

// The constants C measured here stay below these by a factor of about two
// (the README's table has the measured values).
constexpr double hartley_limit = 0.6;
constexpr double spectrum_limit = 0.6;
// Goes with a scale that holds the square of sum|x|, unlike the two limits above.
constexpr double power_limit = 1.5;
constexpr double inverse_limit = 0.3;
// Relative to the root mean square of the exact transform, not to sum|x|.
constexpr double rms_limit = 0.5;

class design_spectrum : public testing::TestWithParam<spectrum_case> {
protected:
  std::size_t n() const { return std::size_t{1} << GetParam().log2_length; }
  std::vector<double> x() const { return make_signal(GetParam().kind, n()); }
  // Only prints; the expectations beside each call decide whether the test passes.
  void report(const char *what, double c) const {
    std::printf("measured %-9s length %6zu  C = %.3f\n", what, n(), c);
  }
};

TEST_P(design_spectrum, hartley_transform_is_within_its_bound) {
  const std::vector<double> input = x();
  const std::vector<quad_complex> exact = quad_dft_of_real(input);
  std::vector<double> h = input;
  hartley_transform(h);
  const double scale = log_eps(n()) * absolute_sum(input);
  double worst = 0;
  quad error_squares = 0;
  quad exact_squares = 0;
  for (std::size_t k = 0; k < n(); ++k) {
    // The Hartley kernel is cos + sin, while the forward DFT has -sin in its imaginary part, so
    // the Hartley value is Re X - Im X.
    const quad reference = exact[k].re - exact[k].im;
    // The subtraction is done in quad, so the small difference of two nearly equal values is not
    // itself spoiled by rounding to double.
    const quad error = h[k] - reference;
    worst = std::max(worst, std::abs(static_cast<double>(error)));
    error_squares += error * error;
    exact_squares += reference * reference;
  }
  report("hartley", worst / scale);
  EXPECT_LE(worst, hartley_limit * scale);
  // None of the signals is all zero, so the divisor is above 0 at every length.
  const double rms = static_cast<double>(sqrtq(error_squares / exact_squares));
  report("rms", rms / log_eps(n()));
  EXPECT_LE(rms, rms_limit * log_eps(n()));
}

// The Hartley transform is its own inverse up to the factor N, so this needs no reference. It
// would miss an error that cancels over two passes, which the comparison with the quad DFT covers.
TEST_P(design_spectrum, hartley_transform_twice_gives_n_times_the_input) {
  const std::vector<double> input = x();
  std::vector<double> h = input;
  hartley_transform(h);
  hartley_transform(h);
  const double scale = 2 * log_eps(n()) * absolute_sum(input);
  for (std::size_t i = 0; i < n(); ++i) {
    EXPECT_LE(std::abs(h[i] - static_cast<double>(n()) * input[i]), scale) << "index " << i;
  }
}

TEST_P(design_spectrum, real_dft_is_within_its_bound) {
  const std::vector<double> input = x();
  const std::vector<quad_complex> exact = quad_dft_of_real(input);
  std::vector<std::complex<double>> spectrum(n() / 2 + 1);
  real_dft(input, spectrum);
  const double scale = log_eps(n()) * absolute_sum(input);
  double worst = 0;
  for (std::size_t k = 0; k <= n() / 2; ++k) {
    const quad dr = spectrum[k].real() - exact[k].re;
    const quad di = spectrum[k].imag() - exact[k].im;
    worst = std::max(worst, static_cast<double>(sqrtq(dr * dr + di * di)));
  }
  report("rfft", worst / scale);
  EXPECT_LE(worst, spectrum_limit * scale);
  // These bins are sums of real terms, x[n] and (-1)^n x[n], so their imaginary part must be
  // exactly 0 and not just small. For N = 1 both lines check the same bin.
  EXPECT_EQ(spectrum[0].imag(), 0.0);
  EXPECT_EQ(spectrum[n() / 2].imag(), 0.0);
}

TEST_P(design_spectrum, power_spectrum_is_within_its_bound) {
  const std::vector<double> input = x();
  const std::vector<quad_complex> exact = quad_dft_of_real(input);
  std::vector<double> power(n() / 2 + 1);
  power_spectrum(input, power);
  const double sum = absolute_sum(input);
  // An error d in X changes |X|^2 by about 2 |X| d, and |X| is at most the sum, so the bound grows
  // with the square of the sum.
  const double scale = log_eps(n()) * sum * sum;
  double worst = 0;
  for (std::size_t k = 0; k <= n() / 2; ++k) {
    const quad reference = exact[k].re * exact[k].re + exact[k].im * exact[k].im;
    worst = std::max(worst, std::abs(static_cast<double>(power[k] - reference)));
  }
  report("power", worst / scale);
  EXPECT_LE(worst, power_limit * scale);
}

// A random spectrum, with imaginary parts at 0 and N/2 that numpy.fft.irfft
// ignores; the reference is the inverse DFT of its Hermitian extension
// without them.
TEST_P(design_spectrum, inverse_real_dft_is_within_its_bound) {
  std::mt19937_64 generator(0xfeed + n());
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<std::complex<double>> spectrum(n() / 2 + 1);
  for (auto &v : spectrum) {
    v = {value(generator), value(generator)};
  }
  std::vector<quad_complex> extended(n());
  double scale_sum = 0;
  for (std::size_t k = 0; k < n(); ++k) {
    // Bins above N/2 mirror those below: for N = 8, k = 6 takes its value from bin 2, conjugated
    // by the sign chosen below.
    const std::size_t source = std::min(k, n() - k);
    const bool real_only = source == 0 || 2 * source == n();
    const quad re = spectrum[source].real();
    const quad im = real_only ? 0 : (k == source ? 1 : -1) * spectrum[source].imag();
    extended[k] = {re, -im}; // conjugated: the inverse as a forward DFT
    scale_sum += std::abs(static_cast<double>(re)) + std::abs(static_cast<double>(im));
  }
  // The inverse DFT is the conjugate of the forward DFT of the conjugated input, divided by N. The
  // output is real, so the real part taken below is all of it.
  const std::vector<quad_complex> exact = quad_dft(extended);
  std::vector<double> output(n());
  inverse_real_dft(spectrum, output);
  const double scale = log_eps(n()) * scale_sum / static_cast<double>(n());
  double worst = 0;
  for (std::size_t i = 0; i < n(); ++i) {
    const quad reference = exact[i].re / static_cast<quad>(n());
    worst = std::max(worst, std::abs(static_cast<double>(output[i] - reference)));
  }
  report("irfft", worst / scale);
  EXPECT_LE(worst, inverse_limit * scale);
}

TEST_P(design_spectrum, inverse_real_dft_undoes_real_dft) {
  const std::vector<double> input = x();
  std::vector<std::complex<double>> spectrum(n() / 2 + 1);
  real_dft(input, spectrum);
  std::vector<double> output(n());
  inverse_real_dft(spectrum, output);
  const double scale = 2 * log_eps(n()) * absolute_sum(input);
  for (std::size_t i = 0; i < n(); ++i) {
    EXPECT_LE(std::abs(output[i] - input[i]), scale) << "index " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(lengths, design_spectrum, testing::ValuesIn(all_cases()), case_name);

// Beyond the reference's lengths: the transform applied twice, up to 2^20.
class design_long_hartley : public testing::TestWithParam<int> {};

TEST_P(design_long_hartley, twice_gives_n_times_the_input) {
  const std::size_t n = std::size_t{1} << GetParam();
  const std::vector<double> input = make_signal(signal::noise, n);
  std::vector<double> h = input;
  hartley_transform(h);
  hartley_transform(h);
  double error_squares = 0;
  double input_squares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // N is a power of two, so the division is exact and adds no error of its own.
    const double error = h[i] / static_cast<double>(n) - input[i];
    error_squares += error * error;
    input_squares += input[i] * input[i];
  }
  const double rms = std::sqrt(error_squares / input_squares);
  std::printf("measured twice-rms length %7zu  C = %.3f\n", n, rms / log_eps(n));
  EXPECT_LE(rms, 2 * rms_limit * log_eps(n));
}

// The end of Range is excluded: the exponents are 17, 18, 19 and 20.
INSTANTIATE_TEST_SUITE_P(lengths, design_long_hartley, testing::Range(17, 21));

// Lengths that are not powers of two, and spectra of the wrong size, are
// refused before anything is read or written.
struct size_case {
  std::string name;
  std::size_t sequence;
  // A sequence of N values goes with N/2 + 1 bins; the power spectrum has the same count.
  std::size_t spectrum;
};

class design_spectrum_sizes : public testing::TestWithParam<size_case> {};

TEST_P(design_spectrum_sizes, are_refused) {
  const size_case &c = GetParam();
  std::vector<double> x(c.sequence, 1.0);
  std::vector<std::complex<double>> spectrum(c.spectrum);
  std::vector<double> power(c.spectrum);
  EXPECT_THROW(real_dft(x, spectrum), std::invalid_argument);
  EXPECT_THROW(inverse_real_dft(spectrum, x), std::invalid_argument);
  EXPECT_THROW(power_spectrum(x, power), std::invalid_argument);
  // inverse_real_dft has x as its output, so the values must still be 1 after its refusal.
  EXPECT_EQ(x, std::vector<double>(c.sequence, 1.0));
}

// The first three rows have the matching N/2 + 1 bins (1, 2 and 7), so only the sequence length
// can cause the refusal. The rest have a valid length of 8 and differ from the 5 bins it needs.
INSTANTIATE_TEST_SUITE_P(
    cases, design_spectrum_sizes,
    testing::Values(size_case{"empty", 0, 1}, size_case{"three", 3, 2}, size_case{"twelve", 12, 7},
                    size_case{"spectrum_too_short", 8, 4}, size_case{"spectrum_too_long", 8, 6},
                    size_case{"spectrum_full_length", 8, 8}),
    [](const testing::TestParamInfo<size_case> &info) { return info.param.name; });

// 0 is worth its own check, because the usual bit test n & (n - 1) takes it for a power of two; 6,
// 12 and 1000 are even, so a test for odd lengths would miss them.
TEST(design_hartley_sizes, lengths_that_are_not_powers_of_two_are_refused) {
  for (const std::size_t n : {0, 3, 6, 12, 1000}) {
    std::vector<double> x(n, 1.0);
    EXPECT_THROW(hartley_transform(x), std::invalid_argument) << "length " << n;
    EXPECT_FALSE(hartley_length_valid(n));
  }
  for (const std::size_t n : {1, 2, 4, 1024}) {
    EXPECT_TRUE(hartley_length_valid(n));
  }
}

} // namespace
