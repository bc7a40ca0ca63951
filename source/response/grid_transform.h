// The transform stage of the grid evaluation (grid_evaluation.h): the
// values of a long polynomial at every point of the grid at once, from fast
// Fourier transforms, for the points that the plain and shifted stages do
// not vouch for. Where the bound below vouches, the point's value is kept,
// and the double-double Horner pass, whose cost grows with the length of
// the polynomial, is spared; elsewhere the point goes on to it as before.
//
// The transforms have length 2T, T the power of two at or above the grid's
// N points, at the angles theta_j = j pi/T. Point i takes the nearest,
// j_i, and its offset e_i = w_i - theta_j (exactly 0 to a few units in the
// last place of w_i where T = N, at most pi/(2T) otherwise). With
// omega = e^{-j pi/T}, K = nc - 1 and t_i = K e_i,
//   P(e^{-j w_i}) = sum_k c_k omega^{jk} e^{-j k e_i}
//                 = sum_m (-j)^m t_i^m A_m(j_i),
//   A_m(j) = sum_k c_k (k/K)^m / m! omega^{jk},
// and the terms past M add at most |t|^(M+1) S / ((M+1)! (1 - |t|)) (the
// ratio of consecutive terms is below |t| / (m + 2)). M is the first power
// whose next term lies below 2^-75 S at the largest |t| of the grid; the
// transforms of the terms above 2^-30 of S are in double-double, the rest
// in plain arithmetic, whose errors those terms make small enough. Each
// A_m comes from one transform of length T of the pairs packed as
// z_m = a[2m] + j a[2m+1] (transform_kernels.h).
//
// Error analysis; u = 2^-53, L = log2 T, S_m the sum of |c_k| (k/K)^m / m!
// (formed with a margin of 2^-30 over its roundings). Read this before
// changing a constant or a step of the stage.
// - Premises: the roots e^{-j i pi/T} (from the unit tables of a grid of T
//   points, before the units' turn by their offsets) lie within 2^-104 of
//   the exact value a part, 2^-103.5 = 5.66 u^2 in modulus; a double-double
//   sum (dd_add) errs by at most 3.01 u^2 relative, a product (dd_mul) by
//   7 u^2, a quotient by a double 3.5 u^2 (the bounds of these algorithms by
//   Joldes, Muller and Popescu). The offsets e_i come from the unit tables'
//   offset formula (unit_values_kernels.h), within 2^-100 relative.
// - Inputs: the weights (k/K)^m / m! in double-double, each from the last
//   by a product and a quotient by m, within 14 m u^2; a double-double
//   input within (14 m + 3) u^2 of a_k = c_k (k/K)^m / m!, a plain one
//   within 2.01 u.
// - Double-double butterfly y = a +- w b: the complex product errs by at
//   most 10.02 u^2 (|w_re b_re| + |w_im b_im|) in its real part and
//   likewise in its imaginary one, so by 14.17 u^2 |w| |b| in modulus; the
//   twiddle's own error adds 5.66 u^2 |b|, the sums 3.01 u^2 |y|: at most
//   23 u^2 (|a| + |b|) in all. The exact a and b of a stage are sums of
//   |a_k| over disjoint sets of inputs, and an error made there reaches an
//   output of the transform multiplied by twiddles of modulus at most
//   1 + 2^-103, along the one path from that butterfly to that output;
//   the butterflies of a stage that an output depends on cover every input
//   once. So each stage adds at most 23 u^2 S_m to an output, the transform
//   23 L u^2 S_m. The unpacking into the even and odd parts adds
//   3.01 u^2 S_m, the value E + omega^j O one butterfly, 23 u^2 S_m, and
//   carries E's and O's errors, each at most the transform's: with the
//   inputs', a double-double term errs by at most
//   eps_m = (46.1 L + 29.1 + 14 m) u^2 S_m.
// - A plain term, the same way with 2 sqrt 2 u |b| for the product,
//   u + 2^-103.5 for the twiddle (the high part of a root), u |y| for a
//   sum and 2.01 u for the inputs: eps_m = (9.7 L + 9) u S_m.
// - Accumulation: t within 2^-99 relative (the offset and its product by
//   K), t^m within m 2^-98.5; each term p X (p = t^m, X the term's
//   transform value turned by (-j)^m, exactly) taken in double-double,
//   7 u^2 a product, and its sum 3.01 u^2 of the running sum, which the sum
//   of |p X| over the terms bounds: gamma_m = (11 + 4 (M + 1)) u^2 +
//   m 2^-98 of |p| |X|.
// - The value: the sum rounded to plain parts, u |v|.
// So |v^ - P| <= 1.001 (sum_m |p_m| (eps_m + gamma_m |X_m|) +
// |t|^(M+1) S / ((M+1)! (1 - x))) + u |v^|, x the largest |t|, where 1.001
// covers second-order terms and the roundings of the bound itself; |X| and
// |v^| are taken as |re| + |im|, which is larger. Roundings that underflow
// add at most 2^-1070 an operation, far below u^2 S (S >= 1 on the scaled
// arrays). Acceptance is the other stages': the bound at most
// acceptance_tolerance |v|, compared squared.
#pragma once

#include "response/complex.h"
#include "response/unit_values.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr double transform_bound_margin = 1.001;

// Powers past which the series is cut, and from which its terms are
// transformed in plain arithmetic, relative to S.
inline constexpr double transform_cut = 0x1p-75;
inline constexpr double transform_plain_from = 0x1p-30;
inline constexpr int transform_most_terms = 24;

// Polynomials of at least this many coefficients take the transform stage:
// below it the double-double Horner pass over the points the transform
// would spare costs less than the transforms.
inline constexpr std::size_t transform_least_coefficients = 256;

// The transforms cost about as much as double-double Horner's rule on
// this many points of a polynomial of this many coefficients, a
// double-double transform of T points (a plain one half as much); the stage
// runs where the points that the plain stage can be expected to send on,
// times the polynomial's length, reach that.
inline constexpr double transform_least_work = 128.0;

// Whether the transform stage can apply to a polynomial of nc coefficients
// on a grid of n points.
bool grid_transform_applies(int32_t n, std::size_t nc);

// The transform's length T for a grid of n points.
int32_t grid_transform_length(int32_t n);

// The roots of unity of the transforms, e^{-j i pi/T} for i < T, and the
// twiddles of their stages of half length h >= 8 one after the other,
// e^{-j pi j/h} for j < h from h - 8 on.
struct transform_roots {
  int32_t length;
  unit_value_parts roots;
  unit_value_parts stage_twiddles;
};

// The grid's points as the transforms see them: for each point (padded to
// whole vectors by repeating the last), the nearest angle's index, t = K e
// (double-double, K the polynomial's), and the running power p = t^m, the
// double-double sum of the terms and the bound's sum so far.
struct transform_points {
  int32_t count; // padded
  int32_t *nearest;
  double *offset_hi;
  double *offset_lo;
  double *t_hi;
  double *t_lo;
  double *power_hi;
  double *power_lo;
  unit_value_parts sum;
  double *bound;
};

// The room of the transforms, and a byte an angle for the prediction.
struct transform_scratch {
  unit_value_parts z;
  double *y_re;
  double *y_im;
  std::uint8_t *marks;
};

// One term of the series: its power m, whether its transform is in
// double-double (z) or plain (y), and eps_m.
struct transform_term {
  int power;
  bool double_double;
  double error;
  double product_error; // gamma_m
};

// Bytes of room that the stage needs on a grid of n points for polynomials
// of at most longest coefficients: 0 where it applies to none of them.
std::size_t grid_transform_room_bytes(int32_t n, std::size_t longest);

// The stage's room, carved from grid_transform_room_bytes bytes: the unit
// tables of the transforms' length, their roots, the grid's points, the
// transforms' room, the inputs of a term, and for each of two polynomials
// its values and where its bound refuses them, each formed on first use.
struct grid_transform_room {
  std::span<double> tables_storage;
  transform_roots roots;
  transform_points points;
  transform_scratch scratch;
  double *input_hi;
  double *input_lo;
  double *weight_hi;
  double *weight_lo;
  complex_value *values[2];
  std::uint8_t *refused[2];
  std::uint8_t *formed;
};
grid_transform_room grid_transform_carve(int32_t n, std::size_t longest,
                                         std::span<std::byte> bytes);

// Marks everything in the room as not yet formed.
void grid_transform_clear(const grid_transform_room &room);

// Whether the stage pays for the scaled coefficients: whether the points
// that a plain transform finds small (below 2^-16 of the sum of |c_k|,
// where the plain stage can be expected to send them on), times the
// length, reach transform_least_work times the transforms' points weighed
// by their kind. The same answer for every call, whichever points it
// evaluates.
bool grid_transform_pays(const grid_transform_room &room, const unit_tables &tables,
                         std::span<const double> scaled);

// The values of the scaled coefficients at every point of the grid of the
// tables, and where each one's bound refuses it (refused[i] != 0), as
// polynomial index (0 or 1) of the room: formed on the first call for it,
// then kept.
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
