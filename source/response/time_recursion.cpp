// Time responses from known inputs. The literal recursion adds b[j]*x[i-j]
// from 0 upwards, then subtracts a[k]*y[i-k]. With a unit step every x is 1,
// so the numerator part of sample i is the running sum of b[0..i], formed by
// the same additions in the same order. With a unit impulse every term but
// b[i]*1 is b[j]*0, which is a zero that leaves the sum (+0 from the start)
// unchanged as long as b[j] is finite; with a coefficient that is not
// finite the literal recursion is run as it stands.
//
// The feedback is written once over the sequences it runs on: one sequence
// of doubles, or two (step and impulse) in the two lanes of one SSE2-sized
// vector, where each lane sees the same operations in the same order and so
// gets the same bits as alone. For orders up to max_fixed_order a kernel of
// that order keeps the last outputs and the coefficients in registers and
// unrolls the sum; beyond it, and where values have become subnormal, the
// plain loop runs.
#include "response/time_recursion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

// The highest feedback order that has a kernel of its own.
constexpr std::size_t max_fixed_order = 32;

// Whether a value of v lies strictly between zero and the smallest normal
// double, without a branch per value.
bool any_subnormal(std::span<const double> v) {
  bool found = false;
  for (const double x : v) {
    found |= (std::fabs(x) < std::numeric_limits<double>::min()) & (x != 0.0);
  }
  return found;
}

struct one_sequence {
  using value = double;
  std::span<double> y;

  std::size_t size() const { return y.size(); }
  value load(std::size_t i) const { return y[i]; }
  void store(std::size_t i, value v) const { y[i] = v; }
  static value broadcast(double c) { return c; }
  static value smaller_magnitude(value least, value v) { return std::min(least, std::fabs(v)); }
  static bool below_normal(value least) { return least < std::numeric_limits<double>::min(); }
  bool subnormal_in(std::size_t begin, std::size_t end) const {
    return any_subnormal(y.subspan(begin, end - begin));
  }
};

struct two_sequences {
  using value = double __attribute__((vector_size(2 * sizeof(double))));
  std::span<double> y;
  std::span<double> z;

  std::size_t size() const { return y.size(); }
  value load(std::size_t i) const { return value{y[i], z[i]}; }
  void store(std::size_t i, value v) const {
    y[i] = v[0];
    z[i] = v[1];
  }
  static value broadcast(double c) { return value{c, c}; }
  static value smaller_magnitude(value least, value v) {
    return value{std::min(least[0], std::fabs(v[0])), std::min(least[1], std::fabs(v[1]))};
  }
  static bool below_normal(value least) {
    return one_sequence::below_normal(least[0]) || one_sequence::below_normal(least[1]);
  }
  bool subnormal_in(std::size_t begin, std::size_t end) const {
    return any_subnormal(y.subspan(begin, end - begin)) ||
           any_subnormal(z.subspan(begin, end - begin));
  }
};

// Samples begin .. end-1 (begin >= 1): y[i] = y[i] - sum_{k=1..min(i, na-1)}
// a[k] y[i-k], in rising k, with y[i] holding the numerator part on entry.
void feedback_loop(std::span<const double> a, const one_sequence &s, std::size_t begin,
                   std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t last_k = std::min(a.size() - 1, i);
    double sum = s.y[i];
    for (std::size_t k = 1; k <= last_k; ++k) {
      sum -= a[k] * s.y[i - k];
    }
    s.y[i] = sum;
  }
}

// The same for two sequences in one loop, in scalar arithmetic, so that each
// one's chain of subtractions fills the other's waiting time even where one
// of them is slowed by subnormal values.
void feedback_loop(std::span<const double> a, const two_sequences &s, std::size_t begin,
                   std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t last_k = std::min(a.size() - 1, i);
    double sum_y = s.y[i];
    double sum_z = s.z[i];
    for (std::size_t k = 1; k <= last_k; ++k) {
      sum_y -= a[k] * s.y[i - k];
      sum_z -= a[k] * s.z[i - k];
    }
    s.y[i] = sum_y;
    s.z[i] = sum_z;
  }
}

// The same for a = {1, a[1], ..., a[Order]} and begin >= Order, the sum
// unrolled and recent[k] = y[i-1-k] carried from sample to sample. Returns
// whether a value below the smallest normal double in magnitude (zero
// included) came out, a test that costs nothing on the chain of the sum.
template <std::size_t Order, typename Sequences>
bool feedback_of_order(std::span<const double> a, const Sequences &s, std::size_t begin,
                       std::size_t end) {
  using value = typename Sequences::value;
  std::array<value, Order> coefficient;
  std::array<value, Order> recent;
  for (std::size_t k = 0; k < Order; ++k) {
    coefficient[k] = Sequences::broadcast(a[k + 1]);
    recent[k] = s.load(begin - 1 - k);
  }
  value least = Sequences::broadcast(std::numeric_limits<double>::infinity());
  for (std::size_t i = begin; i < end; ++i) {
    value sum = s.load(i);
    [&]<std::size_t... K>(std::index_sequence<K...>) { ((sum -= coefficient[K] * recent[K]), ...); }
    (std::make_index_sequence<Order>{});
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((recent[Order - 1 - K] = recent[Order - 2 - K]), ...);
    }
    (std::make_index_sequence<Order - 1>{});
    recent[0] = sum;
    least = Sequences::smaller_magnitude(least, sum);
    s.store(i, sum);
  }
  return Sequences::below_normal(least);
}

template <typename Sequences, std::size_t... Order>
constexpr auto kernels_of_order(std::index_sequence<Order...>) {
  return std::array{&feedback_of_order<Order + 1, Sequences>...};
}

// Samples are taken in blocks of this many.
constexpr std::size_t block_length = 512;

// The whole feedback. Where the values have reached the subnormal range the
// unrolled kernel is slower than the loop on processors that take a
// micro-code assist for such arithmetic (several times on some), so a block
// that follows one with a subnormal value is run by the loop. Both give the
// same bits; only the speed differs.
template <typename Sequences> void feedback(std::span<const double> a, const Sequences &s) {
  if (a.size() <= 1) {
    return;
  }
  const std::size_t order = a.size() - 1;
  const std::size_t n = s.size();
  if (order > max_fixed_order) {
    feedback_loop(a, s, 1, n);
    return;
  }
  static constexpr auto kernels =
      kernels_of_order<Sequences>(std::make_index_sequence<max_fixed_order>{});
  const auto kernel = kernels[order - 1];
  std::size_t begin = std::min(n, order);
  feedback_loop(a, s, 1, begin);
  bool subnormal = s.subnormal_in(0, begin);
  while (begin < n) {
    const std::size_t end = std::min(n, begin + block_length);
    if (subnormal) {
      feedback_loop(a, s, begin, end);
      subnormal = s.subnormal_in(begin, end);
    } else {
      subnormal = kernel(a, s, begin, end) && s.subnormal_in(begin, end);
    }
    begin = end;
  }
}

// The numerator part of the impulse response.
void impulse_numerator(std::span<const double> b, std::span<double> y) {
  const bool finite = std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v); });
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (finite) {
      y[i] = i < b.size() ? 0.0 + b[i] : 0.0;
      continue;
    }
    double sum = 0.0;
    const std::size_t last_j = std::min(b.size(), i + 1);
    for (std::size_t j = 0; j < last_j; ++j) {
      sum += b[j] * (j == i ? 1.0 : 0.0);
    }
    y[i] = sum;
  }
}

// The numerator part of the step response.
void step_numerator(std::span<const double> b, std::span<double> y) {
  double running = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (i < b.size()) {
      running += b[i];
    }
    y[i] = running;
  }
}

} // namespace

void impulse_response(std::span<const double> b, std::span<const double> a, std::span<double> y) {
  impulse_numerator(b, y);
  feedback(a, one_sequence{y});
}

void step_response(std::span<const double> b, std::span<const double> a, std::span<double> y) {
  step_numerator(b, y);
  feedback(a, one_sequence{y});
}

void step_and_impulse_responses(std::span<const double> b, std::span<const double> a,
                                std::span<double> step, std::span<double> impulse) {
  step_numerator(b, step);
  impulse_numerator(b, impulse);
  feedback(a, two_sequences{step, impulse});
}
