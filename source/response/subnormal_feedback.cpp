// The scaled domain of the time recursions' feedback (subnormal_feedback.h
// holds why each step gives the literal recursion's bits): images of the
// values, products rounded to the subnormal grid, the loop over a block.
#include "response/subnormal_feedback.h"

#include "response/lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr double value_bound = 0x1p-400;
constexpr double image_bound = 0x1p674;
constexpr double coefficient_bound = 0x1p100;
constexpr double integer_limit = 0x1p52;
constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
// Values of magnitude below 2^-1021 have bits (as an integer, sign aside)
// equal to their image.
constexpr std::uint64_t grid_bits_limit = std::uint64_t{2} << 52;
constexpr double grid_image_limit = 0x1p53;

double image_of(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude = bits & ~sign_bit;
  if (magnitude < grid_bits_limit) {
    const double image = static_cast<double>(static_cast<std::int64_t>(magnitude));
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(image) | (bits & sign_bit));
  }
  return v * 0x1p600 * 0x1p474;
}

double value_of(double image) {
  const double magnitude = std::fabs(image);
  if (magnitude < grid_image_limit) {
    const auto grid_units = static_cast<std::uint64_t>(static_cast<std::int64_t>(magnitude));
    return std::bit_cast<double>(grid_units | (std::bit_cast<std::uint64_t>(image) & sign_bit));
  }
  return image * 0x1p-600 * 0x1p-474;
}

// The image of fl(a v), for the image of v, one term at a time.
double image_product(double a, double image) {
  const double p = a * image;
  const double c = std::fabs(p) < integer_limit ? std::copysign(integer_limit, p) : 0.0;
  const double rounded = (p + c) - c;
  if (std::fabs(p - rounded) == 0.5) {
    const double remainder = lane_product_remainder(a, image, p);
    if (remainder != 0.0) {
      return p + std::copysign(0.5, remainder);
    }
  }
  return rounded;
}

// Two terms at once in one SSE2-sized vector, without the look at the exact
// product: each P rounded to an integer where below 2^52 in magnitude, and
// |P - rounded|, which is 1/2 exactly where P is half an odd integer and the
// rounding may be the wrong one.
using image_pair = double __attribute__((vector_size(2 * sizeof(double))));
using image_pair_bits = std::int64_t __attribute__((vector_size(2 * sizeof(double))));

struct rounded_pair {
  image_pair value;
  image_pair distance;
};

rounded_pair rounded_to_grid(image_pair p) {
  constexpr auto sign = static_cast<std::int64_t>(sign_bit);
  const auto bits = reinterpret_cast<image_pair_bits>(p);
  const auto magnitude = reinterpret_cast<image_pair>(bits & ~sign);
  const image_pair_bits below_limit = magnitude < integer_limit;
  const image_pair c = reinterpret_cast<image_pair>(
      ((bits & sign) | std::bit_cast<std::int64_t>(integer_limit)) & below_limit);
  const image_pair rounded = (p + c) - c;
  const auto distance = reinterpret_cast<image_pair_bits>(p - rounded) & ~sign;
  return {rounded, reinterpret_cast<image_pair>(distance)};
}

// The literal sum of one sample: numerator - t[1] - t[2] - ... in rising k,
// the terms two at a time from y in memory but for the newest, which is
// still in a register.
double literal_sum(std::span<const double> a, std::span<const double> y, std::size_t i,
                   double numerator, double newest, image_pair &distance) {
  const std::size_t order = a.size() - 1;
  const rounded_pair first = rounded_to_grid(image_pair{a[1], 0.0} * image_pair{newest, 0.0});
  double sum = numerator - first.value[0];
  distance = first.distance;
  std::size_t k = 2;
  for (; k < order; k += 2) {
    const rounded_pair terms =
        rounded_to_grid(image_pair{a[k], a[k + 1]} * image_pair{y[i - k], y[i - k - 1]});
    sum -= terms.value[0];
    sum -= terms.value[1];
    distance = distance > terms.distance ? distance : terms.distance;
  }
  if (k == order) {
    const rounded_pair last = rounded_to_grid(image_pair{a[k], 0.0} * image_pair{y[i - k], 0.0});
    sum -= last.value[0];
    distance = distance > last.distance ? distance : last.distance;
  }
  return sum;
}

// A pair of images rounded to integers where both are within 2^51 in
// magnitude: with 1.5 2^52 added, which is even, the sum lies where the
// doubles are the integers, so it is rounded as P is, ties to even, the
// same integer (and +0 for zero) as rounded_to_grid gives.
constexpr double integer_shift = 0x1.8p52;

// The same sum where every partial sum, in any order, is an integer of
// magnitude at most 2^53 and so exact (exact_output_limit): the older terms
// added first, from the oldest, and the newest subtracted last, so that the
// chain from one output to the next is one product, its rounding and one
// subtraction.
[[gnu::always_inline]] inline double exact_sum(std::span<const double> a, std::span<const double> y,
                                               std::size_t i, double numerator, double newest,
                                               image_pair &distance) {
  const std::size_t order = a.size() - 1;
  const auto magnitude_mask = image_pair_bits{0, 0} + static_cast<std::int64_t>(~sign_bit);
  auto add_terms = [&](image_pair coefficients, image_pair images, image_pair &sum) {
    const image_pair p = coefficients * images;
    const image_pair rounded = (p + integer_shift) - integer_shift;
    sum += rounded;
    const auto off = reinterpret_cast<image_pair>(reinterpret_cast<image_pair_bits>(p - rounded) &
                                                  magnitude_mask);
    distance = distance > off ? distance : off;
  };
  image_pair older{0.0, 0.0};
  distance = image_pair{0.0, 0.0};
  std::size_t k = order;
  for (; k >= 3; k -= 2) {
    add_terms(image_pair{a[k - 1], a[k]}, image_pair{y[i - k + 1], y[i - k]}, older);
  }
  if (k == 2) {
    add_terms(image_pair{a[2], 0.0}, image_pair{y[i - 2], 0.0}, older);
  }
  image_pair first{0.0, 0.0};
  add_terms(image_pair{a[1], 0.0}, image_pair{newest, 0.0}, first);
  return (numerator - (older[0] + older[1])) - first[0];
}

// The largest image of an output for which the next samples' sums are
// exact. Every image is an integer. With the last outputs within L =
// fl(2^50 / A'), A' the computed sum of |a[k]| (k >= 1, within a factor
// 1 - order 2^-53 of the true A), each product is within A L (1 + 2^-53) <
// 2^51, as integer_shift needs, and the rounded terms add up to less than
// 2^51 + order / 2 <= 2^52; with a numerator of at most 2^52 no partial sum
// passes 2^53.
double exact_output_limit(std::span<const double> a) {
  double total = 0.0;
  for (std::size_t k = 1; k < a.size(); ++k) {
    total += std::fabs(a[k]);
  }
  return 0x1p50 / total;
}

// Samples begin .. end-1 (begin >= the order) of images, y[i-k] for k >= 1
// already images and y[i] the numerator part's value, until a numerator
// part or an output leaves the range of the images; returns the first
// sample not computed. A sample whose last outputs are all within
// exact_output_limit is summed in the exact order, the others literally;
// a sample where some P is half an odd integer is done again term by term.
// The samples of beside, a second sequence of ordinary values or none, run
// in the same loop by the plain recursion, each one's work filling the
// other's waiting time.
template <typename Beside>
std::size_t image_feedback_loop(std::span<const double> a, std::span<double> y, std::size_t begin,
                                std::size_t end, const Beside &beside) {
  const std::size_t order = a.size() - 1;
  const std::span<double> z = beside.z;
  const double output_limit = exact_output_limit(a);
  // How many of the last outputs in a row are within output_limit.
  std::size_t within_limit = 0;
  for (std::size_t k = order; k >= 1; --k) {
    within_limit = std::fabs(y[begin - k]) <= output_limit ? within_limit + 1 : 0;
  }
  double newest = y[begin - 1];
  double newest_beside = Beside::present ? z[begin - 1] : 0.0;
  for (std::size_t i = begin; i < end; ++i) {
    if (!(std::fabs(y[i]) <= value_bound)) {
      return i;
    }
    const double numerator = image_of(y[i]);
    image_pair distance;
    double sum = within_limit >= order && std::fabs(numerator) <= integer_limit
                     ? exact_sum(a, y, i, numerator, newest, distance)
                     : literal_sum(a, y, i, numerator, newest, distance);
    if constexpr (Beside::present) {
      double sum_beside = z[i] - a[1] * newest_beside;
      for (std::size_t k = 2; k <= order; ++k) {
        sum_beside -= a[k] * z[i - k];
      }
      z[i] = sum_beside;
      newest_beside = sum_beside;
    }
    if (distance[0] == 0.5 || distance[1] == 0.5) [[unlikely]] {
      sum = numerator;
      for (std::size_t j = 1; j <= order; ++j) {
        sum -= image_product(a[j], y[i - j]);
      }
    }
    y[i] = sum;
    newest = sum;
    within_limit = std::fabs(sum) <= output_limit ? within_limit + 1 : 0;
    if (!(std::fabs(sum) <= image_bound)) {
      return i + 1;
    }
  }
  return end;
}

template <typename Beside>
std::size_t scaled_feedback(std::span<const double> a, std::span<double> y, std::size_t begin,
                            std::size_t end, const Beside &beside) {
  const std::size_t order = a.size() - 1;
  const auto window = y.subspan(begin - order, order);
  if (!std::all_of(window.begin(), window.end(),
                   [](double v) { return std::fabs(v) <= value_bound; })) {
    return begin;
  }
  for (double &v : window) {
    v = image_of(v);
  }
  const std::size_t stop = image_feedback_loop(a, y, begin, end, beside);
  for (double &v : y.subspan(begin - order, stop - begin + order)) {
    v = value_of(v);
  }
  return stop;
}

} // namespace

bool coefficients_allow_images(std::span<const double> a) {
  return std::all_of(a.begin() + 1, a.end(),
                     [](double v) { return std::fabs(v) <= coefficient_bound; });
}

std::size_t image_feedback(std::span<const double> a, std::span<double> y, std::size_t begin,
                           std::size_t end, const nothing_beside &beside) {
  return scaled_feedback(a, y, begin, end, beside);
}

std::size_t image_feedback(std::span<const double> a, std::span<double> y, std::size_t begin,
                           std::size_t end, const plain_beside &beside) {
  return scaled_feedback(a, y, begin, end, beside);
}
