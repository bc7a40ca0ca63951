// The radix-2 fast Hartley transform, decimation in time, in place.
#include "design/hartley.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

void bit_reverse(std::span<double> data) {
  const std::size_t n = data.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) {
      j ^= bit;
    }
    j ^= bit;
    if (i < j) {
      std::swap(data[i], data[j]);
    }
  }
}

// cos and sin of 2 pi i / n for i = 0..n/4, each from its own sin or cos
// call (angles up to pi/4; the rest by cos(pi/2 - t) = sin t), so each is
// within about an ulp and they agree exactly where their angles meet.
struct twiddles {
  std::vector<double> cosines;
  std::vector<double> sines;
};

twiddles make_twiddles(std::size_t n) {
  const std::size_t quarter = n / 4;
  twiddles t{std::vector<double>(quarter + 1), std::vector<double>(quarter + 1)};
  const double step = 2 * std::numbers::pi / static_cast<double>(n);
  for (std::size_t i = 0; 2 * i <= quarter; ++i) {
    const double angle = static_cast<double>(i) * step;
    t.cosines[i] = std::cos(angle);
    t.sines[i] = std::sin(angle);
    if (2 * i != quarter) {
      t.cosines[quarter - i] = t.sines[i];
      t.sines[quarter - i] = t.cosines[i];
    }
  }
  return t;
}

} // namespace

bool hartley_length_valid(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

void hartley_transform(std::span<double> data) {
  const std::size_t n = data.size();
  if (!hartley_length_valid(n)) {
    throw std::invalid_argument("hartley_transform: the length must be a power of two");
  }
  if (n < 2) {
    return;
  }
  bit_reverse(data);
  const twiddles t = make_twiddles(n);
  // Each block of length m holds the transforms of its even points (first
  // half, E) and odd points (second half, O); with c, s the cos and sin of
  // 2 pi k / m and j = h - k,
  //   H[k]     = E[k] + c O[k] + s O[j],   H[k + h] = E[k] - (c O[k] + s O[j])
  //   H[j]     = E[j] - c O[j] + s O[k],   H[j + h] = E[j] - (s O[k] - c O[j]),
  // and for k = 0 and k = h/2 the twiddles are (1, 0) and (0, 1).
  for (std::size_t m = 2; m <= n; m *= 2) {
    const std::size_t h = m / 2;
    const std::size_t stride = n / m;
    for (std::size_t start = 0; start < n; start += m) {
      double *even = data.data() + start;
      double *odd = even + h;
      const auto plain_butterfly = [even, odd](std::size_t k) {
        const double a = even[k];
        const double b = odd[k];
        even[k] = a + b;
        odd[k] = a - b;
      };
      plain_butterfly(0);
      if (h >= 2) {
        plain_butterfly(h / 2);
      }
      for (std::size_t k = 1; 2 * k < h; ++k) {
        const std::size_t j = h - k;
        const double c = t.cosines[k * stride];
        const double s = t.sines[k * stride];
        const double t1 = c * odd[k] + s * odd[j];
        const double t2 = s * odd[k] - c * odd[j];
        const double ek = even[k];
        const double ej = even[j];
        even[k] = ek + t1;
        odd[k] = ek - t1;
        even[j] = ej + t2;
        odd[j] = ej - t2;
      }
    }
  }
}
