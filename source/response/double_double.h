// Error-free transformations and double-double arithmetic over a lane type
// (lanes.h): a value held as the unevaluated sum hi + lo of two doubles,
// about 106 bits in all, in every lane at once. Written once for every lane
// type; see lanes.h for why everything here has internal linkage.
#pragma once

#include "response/lanes.h"

namespace {

template <typename Lane> struct double_double {
  Lane hi;
  Lane lo;
};

// A complex value of double-double parts.
template <typename Lane> struct dd_complex {
  double_double<Lane> re;
  double_double<Lane> im;
};

// s + e == a + b exactly, s = fl(a + b).
template <typename Lane> inline double_double<Lane> two_sum(Lane a, Lane b) {
  const Lane s = a + b;
  const Lane bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// As two_sum, for |a| >= |b| (or a == 0).
template <typename Lane> inline double_double<Lane> fast_two_sum(Lane a, Lane b) {
  const Lane s = a + b;
  return {s, b - (s - a)};
}

// p + e == a * b exactly (within the range that lanes.h states), p = fl(a * b).
template <typename Lane> inline double_double<Lane> two_prod(Lane a, Lane b) {
  const Lane p = a * b;
  return {p, lane_product_remainder(a, b, p)};
}

template <typename Lane> inline double_double<Lane> dd_neg(double_double<Lane> a) {
  return {-a.hi, -a.lo};
}

template <typename Lane>
inline double_double<Lane> dd_add(double_double<Lane> a, double_double<Lane> b) {
  double_double<Lane> s = two_sum(a.hi, b.hi);
  const double_double<Lane> t = two_sum(a.lo, b.lo);
  s = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(s.hi, s.lo + t.lo);
}

template <typename Lane>
inline double_double<Lane> dd_mul(double_double<Lane> a, double_double<Lane> b) {
  const double_double<Lane> p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

template <typename Lane> inline double_double<Lane> dd_mul(double_double<Lane> a, Lane b) {
  const double_double<Lane> p = two_prod(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

// a / b, for the portable lane only (the kernels do not divide).
inline double_double<double> dd_div(double_double<double> a, double b) {
  const double q1 = a.hi / b;
  const double_double<double> p = two_prod(q1, b);
  const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / b;
  return fast_two_sum(q1, q2);
}

} // namespace
