// Kernel text of the unit-values stage's tables, written once over the lane
// type (lanes.h) and instantiated once per entry by make_entry
// (grid_kernel_entry.h):
//   table_entries   double-double cos and sin of m*pi/(2N) by their Taylor
//                   series, for the two-level tables that
//                   unit_values_kernels.h reads
#pragma once

#include "response/double_double.h"
#include "response/precision.h"
#include "response/unit_values.h"

#include <cstddef>
#include <cstdint>

namespace {

// 1/k! in double-double for k = 0 ... last, each from the one before by an
// exact-enough division (relative error below k * 2^-104).
template <int last> struct inverse_factorials {
  double_double<double> value[last + 1];
  inverse_factorials() {
    value[0] = {1.0, 0.0};
    for (int k = 1; k <= last; ++k) {
      value[k] = dd_div(value[k - 1], static_cast<double>(k));
    }
  }
};

// The angles of the tables lie in [0, pi/4]: (pi/4)^29 / 29! is below
// 2^-110, so no series needs a term beyond x^28 / 28!.
constexpr int taylor_last = 28;

// How far the series of angles up to some largest need to go: the last
// power, even, so that the first term left out, x^(last+1) / (last+1)!, lies
// below 2^-110; and the step of Horner's rule from which down the sums need
// double-double: the steps k at or above it, whose sums scale with
// x^(k-1) / (k-1)! at most 2^-57, err by less than 2^-110 in plain
// arithmetic.

inline taylor_terms taylor_terms_for(double largest) {
  double term = largest; // x^k / k!
  int k = 1;
  int first_small = 0; // the first k with x^k / k! <= 2^-57
  while (k <= taylor_last && term > 0x1p-110) {
    if (first_small == 0 && term <= 0x1p-57) {
      first_small = k;
    }
    term = term * largest / (k + 1);
    ++k;
  }
  int last = k % 2 == 1 ? k - 1 : k;
  last = last < 2 ? 2 : (last > taylor_last ? taylor_last : last);
  // Plain for the steps k with k - 1 >= first_small.
  return {last, first_small == 0 ? last + 2 : first_small + 1};
}

template <typename Lane> inline double_double<Lane> dd_broadcast(double_double<double> v) {
  using L = lane_traits<Lane>;
  return {L::broadcast(v.hi), L::broadcast(v.lo)};
}

template <typename Lane> inline double_double<Lane> dd_broadcast(double_pair v) {
  using L = lane_traits<Lane>;
  return {L::broadcast(v.hi), L::broadcast(v.lo)};
}

// m * pi / (2N) in double-double, for m < 2^31 held exactly in a double;
// half_reciprocal is 1/(2N) in double-double.
template <typename Lane>
inline double_double<Lane> multiple_of_pi(Lane m, double_double<Lane> half_reciprocal) {
  using L = lane_traits<Lane>;
  const double_double<Lane> high = two_prod(m, L::broadcast(pi_high));
  const double_double<Lane> mid = two_prod(m, L::broadcast(pi_mid));
  double_double<Lane> angle = fast_two_sum(high.hi, high.lo + mid.hi);
  angle = fast_two_sum(angle.hi, angle.lo + (mid.lo + m * L::broadcast(pi_low)));
  return dd_mul(angle, half_reciprocal);
}

// cos and sin of m[j] * pi/(2N), 0 <= m[j] <= N/2, for count entries (a
// multiple of the lane width), stored as records of four doubles: cos hi,
// cos lo, sin hi, sin lo; the series go as far as terms says
// (taylor_terms_for).
template <typename Lane, int groups>
inline void table_entry_groups(const double_double<Lane> &half_reciprocal, const double *m,
                               const taylor_terms &terms, const double_double<double> *factorial,
                               double *records) {
  using L = lane_traits<Lane>;
  double_double<Lane> x[groups];
  double_double<Lane> x2[groups];
  Lane plain_c[groups];
  Lane plain_s[groups];
  for (int g = 0; g < groups; ++g) {
    x[g] = multiple_of_pi(L::load(m + g * L::width), half_reciprocal);
    x2[g] = dd_mul(x[g], x[g]);
    plain_c[g] = L::broadcast(factorial[terms.last].hi);
    plain_s[g] = L::broadcast(factorial[terms.last - 1].hi);
  }
  // Horner's rule in x^2 for cos x = sum (-1)^k x^2k / (2k)! and
  // sin x / x = sum (-1)^k x^2k / (2k+1)!, from the last term down: the
  // small high terms in plain arithmetic, the rest in double-double.
  int k = terms.last - 2;
  for (; k >= terms.plain_from && k > 0; k -= 2) {
    for (int g = 0; g < groups; ++g) {
      plain_c[g] = L::broadcast(factorial[k].hi) - plain_c[g] * x2[g].hi;
      plain_s[g] = L::broadcast(factorial[k - 1].hi) - plain_s[g] * x2[g].hi;
    }
  }
  double_double<Lane> c[groups];
  double_double<Lane> s[groups];
  for (int g = 0; g < groups; ++g) {
    c[g] = {plain_c[g], L::broadcast(0.0)};
    s[g] = {plain_s[g], L::broadcast(0.0)};
  }
  for (; k >= 0; k -= 2) {
    for (int g = 0; g < groups; ++g) {
      c[g] = dd_add(dd_broadcast<Lane>(factorial[k]), dd_neg(dd_mul(c[g], x2[g])));
      if (k > 0) {
        s[g] = dd_add(dd_broadcast<Lane>(factorial[k - 1]), dd_neg(dd_mul(s[g], x2[g])));
      }
    }
  }
  for (int g = 0; g < groups; ++g) {
    const double_double<Lane> sine = dd_mul(s[g], x[g]);
    double parts[4][L::width];
    L::store(parts[0], c[g].hi);
    L::store(parts[1], c[g].lo);
    L::store(parts[2], sine.hi);
    L::store(parts[3], sine.lo);
    for (int lane = 0; lane < L::width; ++lane) {
      double *record = records + 4 * static_cast<std::ptrdiff_t>(g * L::width + lane);
      for (int part = 0; part < 4; ++part) {
        record[part] = parts[part][lane];
      }
    }
  }
}

// Two groups of lanes side by side, as each step of the series waits on
// the one before.
template <typename Lane>
void table_entries(const unit_table_request &request, const double *m, int32_t count,
                   const taylor_terms &terms, double *records) {
  constexpr int32_t width = lane_traits<Lane>::width;
  static const inverse_factorials<taylor_last> factorial;
  const double_double<Lane> half_reciprocal = dd_broadcast<Lane>(request.half_reciprocal);
  int32_t j = 0;
  for (; j + 2 * width <= count; j += 2 * width) {
    table_entry_groups<Lane, 2>(half_reciprocal, m + j, terms, factorial.value, records + 4 * j);
  }
  for (; j < count; j += width) {
    table_entry_groups<Lane, 1>(half_reciprocal, m + j, terms, factorial.value, records + 4 * j);
  }
}

} // namespace
