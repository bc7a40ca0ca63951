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
// unrolls the sum; beyond it the plain loop runs. Where a sequence's values
// come near the subnormal range it runs alone, in a scaled domain that
// gives the same bits without ever touching a subnormal number
// (subnormal_feedback.h).
#include "response/time_recursion.h"

#include "response/subnormal_feedback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

namespace {

// The highest feedback order that has a kernel of its own.
constexpr std::size_t max_fixed_order = 32;

// Values below this in magnitude (but zero) are close enough to the
// subnormal range, or in it, to run the next block in the scaled domain
// below: a sequence that decays slowly spends a block of samples this low
// before its first subnormal value, and would otherwise spend the block
// after that one among them in the ordinary kernel.
constexpr double tiny_limit = 0x1p-960;

// Whether a value of v is tiny, without a branch per value.
bool any_tiny(std::span<const double> v) {
  bool found = false;
  for (const double x : v) {
    found |= (std::fabs(x) < tiny_limit) & (x != 0.0);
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
  static bool below_tiny_limit(value least) { return least < tiny_limit; }
  bool tiny_in(std::size_t begin, std::size_t end) const {
    return any_tiny(y.subspan(begin, end - begin));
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
  // Lane by lane, as std::min(least, |v|) is: a NaN in v leaves least.
  static value smaller_magnitude(value least, value v) {
    const value magnitude = v < 0.0 ? -v : v;
    return magnitude < least ? magnitude : least;
  }
  static bool below_tiny_limit(value least) {
    return one_sequence::below_tiny_limit(least[0]) || one_sequence::below_tiny_limit(least[1]);
  }
};

// The sequences one at a time.
std::array<one_sequence, 1> lanes_of(const one_sequence &s) { return {s}; }
std::array<one_sequence, 2> lanes_of(const two_sequences &s) {
  return {one_sequence{s.y}, one_sequence{s.z}};
}

// Samples begin .. end-1 (begin >= 1): y[i] = y[i] - sum_{k=1..min(i, na-1)}
// a[k] y[i-k], in rising k, with y[i] holding the numerator part on entry.
// Returns whether a value below tiny_limit in magnitude (zero included)
// came out.
bool feedback_loop(std::span<const double> a, const one_sequence &s, std::size_t begin,
                   std::size_t end) {
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t last_k = std::min(a.size() - 1, i);
    double sum = s.y[i];
    for (std::size_t k = 1; k <= last_k; ++k) {
      sum -= a[k] * s.y[i - k];
    }
    s.y[i] = sum;
    least = std::min(least, std::fabs(sum));
  }
  return one_sequence::below_tiny_limit(least);
}

// The same for two sequences in one loop, in scalar arithmetic, so that each
// one's chain of subtractions fills the other's waiting time even where one
// of them is slowed by subnormal values.
bool feedback_loop(std::span<const double> a, const two_sequences &s, std::size_t begin,
                   std::size_t end) {
  double least = std::numeric_limits<double>::infinity();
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
    least = std::min({least, std::fabs(sum_y), std::fabs(sum_z)});
  }
  return one_sequence::below_tiny_limit(least);
}

// The newest outputs that the kernels of fixed order hold in registers
// from sample to sample; the older ones are read back from the sequences.
constexpr std::size_t outputs_held = 4;

// The same for a = {1, a[1], ..., a[Order]} and begin >= Order, the sum
// unrolled. The first terms wait on the newest outputs, which stay in
// registers; with every output held, the registers ran out at the higher
// orders and the newest one went through the stack, on the chain of the
// sum. Returns whether a value below tiny_limit in magnitude (zero
// included) came out, a test that costs nothing on that chain.
template <std::size_t Order, typename Sequences>
bool feedback_of_order(std::span<const double> a, const Sequences &s, std::size_t begin,
                       std::size_t end) {
  using value = typename Sequences::value;
  constexpr std::size_t held = std::min(Order, outputs_held);
  std::array<value, Order> coefficient;
  std::array<value, held> recent;
  for (std::size_t k = 0; k < Order; ++k) {
    coefficient[k] = Sequences::broadcast(a[k + 1]);
  }
  for (std::size_t k = 0; k < held; ++k) {
    recent[k] = s.load(begin - 1 - k);
  }
  value least = Sequences::broadcast(std::numeric_limits<double>::infinity());
  for (std::size_t i = begin; i < end; ++i) {
    value sum = s.load(i);
    [&]<std::size_t... K>(std::index_sequence<K...>) { ((sum -= coefficient[K] * recent[K]), ...); }
    (std::make_index_sequence<held>{});
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((sum -= coefficient[held + K] * s.load(i - 1 - held - K)), ...);
    }
    (std::make_index_sequence<Order - held>{});
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((recent[held - 1 - K] = recent[held - 2 - K]), ...);
    }
    (std::make_index_sequence<held - 1>{});
    recent[0] = sum;
    least = Sequences::smaller_magnitude(least, sum);
    s.store(i, sum);
  }
  return Sequences::below_tiny_limit(least);
}

template <typename Sequences, std::size_t... Order>
constexpr auto kernels_of_order(std::index_sequence<Order...>) {
  return std::array{&feedback_of_order<Order + 1, Sequences>...};
}

// Samples are taken in blocks of this many.
constexpr std::size_t block_length = 512;

template <typename Sequences>
using normal_kernel = bool (*)(std::span<const double>, const Sequences &, std::size_t,
                               std::size_t);

// How the blocks of one order are run: the kernel for ordinary values, for
// one sequence and for all, and whether the coefficients allow the scaled
// domain.
template <typename Sequences> struct kernel_choice {
  normal_kernel<Sequences> all;
  normal_kernel<one_sequence> alone;
  bool scaled;
};

template <typename Sequences> kernel_choice<Sequences> kernels_for(std::span<const double> a) {
  static constexpr auto of_order =
      kernels_of_order<Sequences>(std::make_index_sequence<max_fixed_order>{});
  static constexpr auto alone_of_order =
      kernels_of_order<one_sequence>(std::make_index_sequence<max_fixed_order>{});
  const std::size_t order = a.size() - 1;
  const bool fixed = order <= max_fixed_order;
  const normal_kernel<Sequences> loop_all = feedback_loop;
  const normal_kernel<one_sequence> loop_alone = feedback_loop;
  return {fixed ? of_order[order - 1] : loop_all, fixed ? alone_of_order[order - 1] : loop_alone,
          coefficients_allow_images(a)};
}

// One block of one sequence, given whether the block before held a tiny
// value; returns whether this one does. After a tiny value the scaled
// kernel runs where it can, and the plain loop where it cannot (faster than
// the unrolled kernel among subnormal values); the unrolled kernel takes
// over where the scaled one stops.
template <typename Sequences>
bool block_alone(std::span<const double> a, const kernel_choice<Sequences> &kernels,
                 const one_sequence &s, std::size_t begin, std::size_t end, bool tiny) {
  if (!tiny) {
    return kernels.alone(a, s, begin, end) && s.tiny_in(begin, end);
  }
  const std::size_t stop =
      kernels.scaled ? image_feedback(a, s.y, begin, end, nothing_beside{}) : begin;
  if (stop == begin) {
    feedback_loop(a, s, begin, end);
  } else if (stop < end) {
    kernels.alone(a, s, stop, end);
  }
  return s.tiny_in(begin, end);
}

// One block of two sequences, the first tiny and the second not: the first
// in the scaled domain with the second's plain recursion beside it, then
// both alone from where the scaled one stops. Returns false, having done
// nothing, where the scaled domain cannot start.
template <typename Sequences>
bool block_side_by_side(std::span<const double> a, const kernel_choice<Sequences> &kernels,
                        const one_sequence &tiny, const one_sequence &other, std::size_t begin,
                        std::size_t end) {
  const std::size_t stop =
      kernels.scaled ? image_feedback(a, tiny.y, begin, end, plain_beside{other.y}) : begin;
  if (stop == begin) {
    return false;
  }
  if (stop < end) {
    kernels.alone(a, tiny, stop, end);
    kernels.alone(a, other, stop, end);
  }
  return true;
}

// Whether the block ran with the one tiny sequence of two beside the other.
template <typename Sequences, std::size_t Lanes>
bool side_by_side(std::span<const double> a, const kernel_choice<Sequences> &kernels,
                  const std::array<one_sequence, Lanes> &lanes, const std::array<bool, Lanes> &tiny,
                  std::size_t begin, std::size_t end) {
  if constexpr (Lanes == 2) {
    if (tiny[0] != tiny[1]) {
      const std::size_t t = tiny[0] ? 0 : 1;
      return block_side_by_side(a, kernels, lanes[t], lanes[1 - t], begin, end);
    }
  }
  return false;
}

// The whole feedback, in blocks. While no sequence has a tiny value all run
// together in the kernel of their order; a block that follows one with a
// tiny value runs each sequence alone (block_alone). All give the same
// bits; only the speed differs.
template <typename Sequences> void feedback(std::span<const double> a, const Sequences &s) {
  if (a.size() <= 1) {
    return;
  }
  const std::size_t order = a.size() - 1;
  const std::size_t n = s.size();
  const auto kernels = kernels_for<Sequences>(a);
  const auto lanes = lanes_of(s);
  std::size_t begin = std::min(n, order);
  feedback_loop(a, s, 1, begin);
  std::array<bool, std::tuple_size_v<decltype(lanes)>> tiny;
  for (std::size_t l = 0; l < lanes.size(); ++l) {
    tiny[l] = lanes[l].tiny_in(0, begin);
  }
  while (begin < n) {
    const std::size_t end = std::min(n, begin + block_length);
    if (std::none_of(tiny.begin(), tiny.end(), [](bool v) { return v; })) {
      const bool below_tiny_limit = kernels.all(a, s, begin, end);
      for (std::size_t l = 0; l < lanes.size(); ++l) {
        tiny[l] = below_tiny_limit && lanes[l].tiny_in(begin, end);
      }
    } else if (side_by_side(a, kernels, lanes, tiny, begin, end)) {
      for (std::size_t l = 0; l < lanes.size(); ++l) {
        tiny[l] = lanes[l].tiny_in(begin, end);
      }
    } else {
      for (std::size_t l = 0; l < lanes.size(); ++l) {
        tiny[l] = block_alone(a, kernels, lanes[l], begin, end, tiny[l]);
      }
    }
    begin = end;
  }
}

// The numerator part of the impulse response.
void impulse_numerator(std::span<const double> b, std::span<double> y) {
  const std::size_t known = std::min(b.size(), y.size());
  if (std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v); })) {
    std::transform(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(known), y.begin(),
                   [](double v) { return 0.0 + v; });
    std::fill(y.begin() + static_cast<std::ptrdiff_t>(known), y.end(), 0.0);
    return;
  }
  for (std::size_t i = 0; i < y.size(); ++i) {
    double sum = 0.0;
    const std::size_t last_j = std::min(b.size(), i + 1);
    for (std::size_t j = 0; j < last_j; ++j) {
      sum += b[j] * (j == i ? 1.0 : 0.0);
    }
    y[i] = sum;
  }
}

// The numerator part of the step response: past b, every sample holds the
// whole sum.
void step_numerator(std::span<const double> b, std::span<double> y) {
  const std::size_t known = std::min(b.size(), y.size());
  double running = 0.0;
  for (std::size_t i = 0; i < known; ++i) {
    running += b[i];
    y[i] = running;
  }
  std::fill(y.begin() + static_cast<std::ptrdiff_t>(known), y.end(), running);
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
