// Error-free transformations and double-double arithmetic: a value held as
// an unevaluated sum hi + lo of two doubles, about 106 bits in all. Used
// where a sum of coefficients cancels too much for plain doubles.
#pragma once

#include <cmath>

struct double_double {
  double hi;
  double lo;
};

// s + e == a + b exactly, s = fl(a + b).
inline double_double two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// As two_sum, for |a| >= |b| (or a == 0).
inline double_double fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// p + e == a * b exactly (barring underflow), p = fl(a * b). With hardware
// FMA the remainder is one fused operation; elsewhere Dekker's splitting
// gives the same exact remainder without calling a slow software fma.
inline double_double two_prod(double a, double b) {
  const double p = a * b;
#if defined(__FMA__) || defined(__aarch64__)
  return {p, std::fma(a, b, -p)};
#else
  constexpr double splitter = 134217729.0; // 2^27 + 1
  const double ta = splitter * a;
  const double ah = ta - (ta - a);
  const double al = a - ah;
  const double tb = splitter * b;
  const double bh = tb - (tb - b);
  const double bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
#endif
}

inline double_double dd_add(double_double a, double_double b) {
  double_double s = two_sum(a.hi, b.hi);
  const double_double t = two_sum(a.lo, b.lo);
  s = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(s.hi, s.lo + t.lo);
}

inline double_double dd_neg(double_double a) { return {-a.hi, -a.lo}; }

inline double_double dd_mul(double_double a, double_double b) {
  const double_double p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline double_double dd_mul(double_double a, double b) {
  const double_double p = two_prod(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

inline double_double dd_div(double_double a, double b) {
  const double q1 = a.hi / b;
  const double_double p = two_prod(q1, b);
  const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / b;
  return fast_two_sum(q1, q2);
}
