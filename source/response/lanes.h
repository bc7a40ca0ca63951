// The lane type of the numerical core's kernels, and the portable lane. A
// kernel is written once, as a template over its lane type, and
// instantiated once per type by make_entry (grid_kernel_entry.h):
//   double        one point at a time, on any processor (here)
//   sse2_lane     two points in an SSE2 register (lanes_sse2.h)
//   avx2_lane     four points in an AVX2 register (lanes_avx2.h)
//   avx512_lane   eight points in an AVX-512 register (lanes_avx512.h)
// Arithmetic is + - * / and unary - on every lane type; the rest goes
// through lane_traits<Lane> (width, broadcast, load, store, gather,
// gather_records, load_pairs, store_pairs, store_reversed, store_integers),
// the overloads lane_abs, lane_floor, lane_sqrt, lane_max,
// lane_power_of_two_below, lane_power_of_two, lane_select_less,
// lane_product_remainder and normalising_power_of below, and the
// comparisons and the selection at the end (a mask per lane: bool, or a
// register or mask register of the lanes; lane_all tells whether every lane
// of a mask is set, lane_mark_where_not sets a flag in a byte per lane where
// it is not, lane_magnitude_range where |value| lies against the bounds of a
// range). An instruction set's lane header gives all of these for its lane
// type, and is the only file with that set's intrinsics.
//
// How the vector code is compiled. Each vector entry lives in a file of its
// own, grid_kernels_<set>.cpp, that CMake compiles with that set's flags and
// that alone includes its lane header, which refuses to compile without
// them. The whole core is compiled with -ffp-contract=off: a * b + c is
// always two roundings, never a fused operation another lane type lacks.
// The one fused operation a kernel asks for, by name, is the exact
// remainder of a product below, which every lane gives alike.
// Everything in the lane headers and in the kernel texts sits in an unnamed
// namespace, so each file has its own private copy of every inline function
// and the linker can never pick a vector copy for a portable caller (a test
// checks the vector objects export their table alone). The vector files use
// no standard-library function that could be emitted out of line, and are
// entered only through the kernel table after the CPU probe has seen the
// set (grid_kernels.cpp). A processor without it never runs one of its
// instructions. MinGW cannot align its stack to the 32 or 64 bytes that
// aligned vector moves want, so the Windows build assembles those files
// with unaligned vector moves throughout.
//
// The exact remainder of a product, a * b - fl(a * b), is a fused
// multiply-subtract in the vector lanes and Dekker's splitting in the
// portable lane (an fma there only where the build targets hardware FMA).
// Both are exact while |a|, |b| < 2^995 and the remainder is not subnormal,
// so the lanes give the same bits; the core keeps its values in that range.
#pragma once

#include "response/precision.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

template <typename Lane> struct lane_traits;

template <> struct lane_traits<double> {
  static constexpr int width = 1;
  static double broadcast(double value) { return value; }
  static double load(const double *from) { return *from; }
  static void store(double *to, double value) { *to = value; }
  // from[index[0]]
  static double gather(const double *from, const int32_t *index) { return from[*index]; }
  // The lanes, whole numbers below 2^31, as integers.
  static void store_integers(int32_t *to, double value) { *to = static_cast<int32_t>(value); }
  // The lanes in reverse order from to on (one lane: as store).
  static void store_reversed(double *to, double value) { *to = value; }
  // The pair at from: first = from[0], second = from[1].
  static void load_pairs(const double *from, double &first, double &second) {
    first = from[0];
    second = from[1];
  }
  // The pair at to: to[0] = first, to[1] = second.
  static void store_pairs(double *to, double first, double second) {
    to[0] = first;
    to[1] = second;
  }
  // The four doubles of the record at from + index[0], one part each.
  static void gather_records(const double *from, const int32_t *index, double part[4]) {
    const double *record = from + *index;
    for (int k = 0; k < 4; ++k) {
      part[k] = record[k];
    }
  }
};

inline double lane_abs(double value) { return std::fabs(value); }
inline double lane_floor(double value) { return std::floor(value); }
inline double lane_sqrt(double value) { return std::sqrt(value); }
// The power of two at or below |value| (precision.h).
inline double lane_power_of_two_below(double value) { return power_of_two_below(value); }
// a < b ? x : y
inline double lane_select_less(double a, double b, double x, double y) { return a < b ? x : y; }

// a * b - p exactly, for p = fl(a * b).
inline double lane_product_remainder(double a, double b, double p) {
#if defined(__FMA__) || defined(__aarch64__)
  return std::fma(a, b, -p);
#else
  constexpr double splitter = 134217729.0; // 2^27 + 1
  const double ta = splitter * a;
  const double ah = ta - (ta - a);
  const double al = a - ah;
  const double tb = splitter * b;
  const double bh = tb - (tb - b);
  const double bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

// The larger of a and b, or a where they are unordered: the same choice in
// every lane type.
inline double lane_max(double a, double b) { return a < b ? b : a; }

// The power of two 2^-exponent that brings a normal reference to between
// 0.5 and 1; for zero, subnormal, very large and non-finite references,
// which kept points never have, 1 and 0. Bit operations only.
template <typename Lane> struct normalising_power {
  Lane scale;
  Lane exponent;
};

inline normalising_power<double> normalising_power_of(double reference) {
  const auto biased = static_cast<int64_t>((std::bit_cast<uint64_t>(reference) >> 52) & 0x7ff);
  const bool in_range = biased >= 1 && biased <= 2044;
  const auto scale = std::bit_cast<double>(static_cast<uint64_t>(2045 - biased) << 52);
  return {in_range ? scale : 1.0, in_range ? static_cast<double>(biased - 1022) : 0.0};
}

// 2^e for an integer e from -1022 to 1023: e + 2^52 + 1023 holds e + 1023
// in its low bits, which a shift by 52 moves into the exponent field.
inline constexpr double power_of_two_offset = 0x1p52 + 1023.0;
inline double lane_power_of_two(double e) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(e + power_of_two_offset) << 52);
}

// Comparisons (false where either value is NaN), the sign bit, NaN, the
// mask operations, and the selection mask ? if_true : if_false per lane.
inline bool lane_less(double a, double b) { return a < b; }
inline bool lane_less_equal(double a, double b) { return a <= b; }
inline bool lane_equal(double a, double b) { return a == b; }
inline bool lane_sign_bit(double a) { return __builtin_signbit(a) != 0; }
inline bool lane_is_nan(double a) { return a != a; }
inline bool lane_or(bool a, bool b) { return a || b; }
inline bool lane_and(bool a, bool b) { return a && b; }
inline bool lane_xor(bool a, bool b) { return a != b; }
inline double lane_select(bool mask, double if_true, double if_false) {
  return mask ? if_true : if_false;
}
// Whether the mask is set in every lane.
inline bool lane_all(bool mask) { return mask; }
// to[lane] |= flag for every lane where the mask is not set.
inline void lane_mark_where_not(bool mask, std::uint8_t *to, std::uint8_t flag) {
  *to = static_cast<std::uint8_t>(*to | (mask ? 0 : flag));
}

// Where |value| lies against the bounds of the range that a kernel's plain
// formula needs: above = low < |value|, below = |value| < high, both false
// for NaN.
template <typename Lane> auto lane_magnitude_range(Lane value, double low, double high) {
  using mask = decltype(lane_less(value, value));
  struct range {
    mask above;
    mask below;
  };
  const Lane magnitude = lane_abs(value);
  return range{lane_less(lane_traits<Lane>::broadcast(low), magnitude),
               lane_less(magnitude, lane_traits<Lane>::broadcast(high))};
}

} // namespace
