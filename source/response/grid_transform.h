// The transform stage of the grid evaluation (grid_evaluation.h): on a grid
// of N points, N a power of two, the values of a long polynomial at every
// point at once, from fast Fourier transforms, for the points that the
// plain and shifted stages do not vouch for. Where the bound below vouches,
// the point's value is kept, and the double-double Horner pass, whose cost
// grows with the length of the polynomial, is spared; elsewhere the point
// goes on to it as before.
//
// The grid's w_i lies within a few units of its last place of i pi/N, the
// point's exact angle: d_i = w_i - i pi/N. With omega = e^{-j pi/N},
//   P(e^{-j w_i}) = sum c_k omega^{ik} e^{-j k d_i} = A_i - j d_i B_i + T_i,
//   A_i = sum c_k omega^{ik}, B_i = sum k c_k omega^{ik},
// |T_i| <= d_i^2/2 sum k^2 |c_k| (|e^{-jx} - 1 + jx| <= x^2/2). A and B at
// every point are the discrete Fourier transforms of length 2N of c and of
// k c_k; each comes from one transform of length N of the pairs packed as
// z_m = c[2m] + j c[2m+1] (transform_kernels.h): A in double-double, B in
// plain arithmetic, as d_i B_i is some 2^-50 of A at most.
//
// Error analysis; u = 2^-53, L = log2 N, S, S1, S2 the sums of |c_k|,
// k |c_k| and k^2 |c_k| (formed with a margin of 2^-30 over their
// roundings, far above nc u). Read this before changing a constant or a
// step of the stage.
// - Premises: the roots e^{-j i pi/N} (transform_kernels.h reads them from
//   the unit tables, before the units' turn by d_i) lie within 2^-104 of
//   the exact value a part, 2^-103.5 = 5.66 u^2 in modulus; a double-double
//   sum (dd_add) errs by at most 3.01 u^2 relative, a product (dd_mul) by
//   7 u^2 (the bounds of these algorithms by Joldes, Muller and Popescu).
// - Double-double butterfly y = a +- w b: the complex product errs by at
//   most 10.02 u^2 (|w_re b_re| + |w_im b_im|) in its real part and
//   likewise in its imaginary one, so by 14.17 u^2 |w| |b| in modulus; the
//   twiddle's own error adds 5.66 u^2 |b|, the sums 3.01 u^2 |y|: at most
//   23 u^2 (|a| + |b|) in all. The exact a and b of a stage are sums of
//   |c_k| over disjoint sets of inputs, and an error made there reaches an
//   output of the transform multiplied by twiddles of modulus at most
//   1 + 2^-103, along the one path from that butterfly to that output;
//   the butterflies of a stage that an output depends on cover every input
//   once. So each stage adds at most 23 u^2 S to an output, the transform
//   23 L u^2 S. The unpacking into E and O adds 3.01 u^2 S, the value
//   E + omega^i O one butterfly, 23 u^2 S, and carries E's and O's errors,
//   each at most the transform's: |A^ - A| <= (46.1 L + 26.1) u^2 S.
// - The plain transform of k c_k, the same way with 2 sqrt 2 u |b| for the
//   product, u + 2^-103.5 for the twiddle (the high part of a root), u |y|
//   for a sum, u S1 for the rounding of k c_k: |B^ - B| <= (9.7 L + 8) u S1.
// - d_i is the offset of the unit tables, rounded (unit_values_kernels.h),
//   within 2u |d_i|; the value v = A^ - j d B^ is formed as
//   A_hi + (A_lo + d B^) per part, adding u |v| for the rounding to plain
//   parts and 3 u |d| |B^| + 1.5 u^2 S for the rest.
// So |v^ - P| <= 1.001 ((46.1 L + 27.6) u^2 S + |d| ((1 + 2u)(9.7 L + 8) u S1
// + 5 u |B^|) + 0.51 d^2 S2) + u |v^|, where 1.001 covers second-order terms
// and the roundings of the bound itself; |B^| and |v^| are taken as
// |re| + |im|, which is larger. Roundings that underflow add at most 2^-1070
// an operation, far below u^2 S (S >= 1 on the scaled arrays).
// Acceptance is the other stages': the bound at most acceptance_tolerance
// |v|, compared squared.
#pragma once

#include "response/complex.h"
#include "response/unit_values.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr double transform_bound_margin = 1.001;
inline constexpr double transform_offset_square_factor = 0.51;

// Polynomials of at least this many coefficients take the transform stage:
// below it the double-double Horner pass over the points the transform
// would spare costs less than the transforms.
inline constexpr std::size_t transform_least_coefficients = 256;

// The transforms cost about as much as double-double Horner's rule on
// this many points of the grid of a polynomial of this many coefficients;
// the stage runs where the points the plain stage can be expected to send
// on, times the polynomial's length, reach this many times the points.
inline constexpr double transform_least_work = 128.0;

// Whether the transform stage can apply to a polynomial of nc coefficients
// on a grid of n points.
bool grid_transform_applies(int32_t n, std::size_t nc);

// The roots and offsets of the grid's points.
struct transform_grid {
  int32_t n;
  unit_value_parts roots;
  double *offsets;
};

// The parts of a polynomial's bound that are the same at every point:
// (46.1 L + 27.6) u^2 S, (1 + 2u)(9.7 L + 8) u S1 and S2; and S.
struct transform_sums {
  double fixed;
  double plain;
  double squares;
  double absolute;
};

// The room of the two transforms, and a byte a point for the prediction.
struct transform_scratch {
  unit_value_parts z;
  double *y_re;
  double *y_im;
  std::uint8_t *marks;
};

// Bytes of room that the stage needs on a grid of n points for polynomials
// of at most longest coefficients: 0 where it applies to none of them.
std::size_t grid_transform_room_bytes(int32_t n, std::size_t longest);

// The stage's room, carved from grid_transform_room_bytes bytes: the grid's
// roots and offsets, the transforms' room, and for each of two polynomials
// its values and verdicts, each formed on first use.
struct grid_transform_room {
  transform_grid grid;
  transform_scratch scratch;
  complex_value *values[2];
  std::uint8_t *refused[2];
  std::uint8_t *formed;
};
grid_transform_room grid_transform_carve(int32_t n, std::span<std::byte> bytes);

// Marks everything in the room as not yet formed.
void grid_transform_clear(const grid_transform_room &room);

// Whether the stage pays for the scaled coefficients: whether the points
// that a plain transform finds small (below 2^-16 of the sum of |c_k|,
// where the plain stage can be expected to send them on), times the
// length, reach transform_least_work times the points. The same answer for
// every call, whichever points it evaluates.
bool grid_transform_pays(const grid_transform_room &room, const unit_tables &tables,
                         std::span<const double> scaled);

// The values of the scaled coefficients at every point of the grid of the
// tables, and where each one's bound refuses it (refused[i] != 0), as polynomial index
// (0 or 1) of the room: formed on the first call for it, then kept.
struct transform_values {
  const complex_value *values;
  const std::uint8_t *refused;
};
transform_values grid_transform_values_of(const grid_transform_room &room,
                                          const unit_tables &tables, std::span<const double> scaled,
                                          int index);

// The same where the stage pays for the polynomial (decided on the first
// call, then kept), both null where it does not.
transform_values grid_transform_of(const grid_transform_room &room, const unit_tables &tables,
                                   std::span<const double> scaled, int index);
