// The feedback of the time recursions among the subnormal numbers (the
// scaled domain of time_recursion.cpp), exactly: the same bits as the
// literal recursion, without an operation on a subnormal number.
// On processors that take a micro-code assist for every operation with a
// subnormal input or output, a sequence that decays into that range runs
// many times slower there. Carrying every value v as its image V = v 2^1074
// instead puts the subnormal grid (the multiples of 2^-1074) on the integers,
// and every image is a normal double, while the values stay at most 2^-400
// (images at most 2^674) and the coefficients at most 2^100 in magnitude.
// Each operation of the literal recursion then has an exact counterpart:
// - A sum of two doubles is exact when its magnitude is below 2^-1021 (both
//   are multiples of 2^-1074, and so is the sum, with at most 53 bits), and
//   rounded to 53 bits otherwise, with no overflow at these magnitudes. The
//   sum of the images is exact below 2^53 (integers) and rounded to 53 bits
//   above, which scaling by a power of two leaves the same: it is the image
//   of the sum.
// - A product a v is rounded to 53 bits when it is at least 2^-1022 in
//   magnitude, and to the grid 2^-1074 below (ties to even, and an even
//   multiple of the grid has an even last bit). P = fl(a V): when |P| >= 2^52
//   the exact product is at least 2^52 - 1/4 (rounding is monotonic and the
//   doubles below 2^52 are 1/2 apart), where both roundings give P. Below,
//   P is rounded to an integer by (P + c) - c, c = 2^52 with P's sign; this
//   second rounding agrees with rounding a V directly unless P is exactly
//   half an odd integer (every such number is a double, so a V and P lie on
//   the same side of each one), and then the exact remainder a V - P picks
//   the side. The remainder is exact there (|a V| >= 1/2 keeps it normal).
// - Signs of zero: a difference is -0 only when it subtracts +0 from -0.
//   The numerator parts are never -0 (they start from +0), so neither chain
//   of subtractions ever holds -0, and the sign of a zero product, which the
//   scaled domain does not keep, never shows.
// - Where the images of the numerator and of the terms are small enough
//   that every partial sum is an integer within 2^53, each is exact, so the
//   sum has the literal one's value in any order; it is then taken in the
//   order that keeps the chain from one output to the next short.
// Images are formed and undone through the bits below 2^-1021 (a subnormal
// operand would take the assist) and by two exact normal multiplications
// above. While a block runs scaled, y holds the images of its outputs and of
// the outputs before it that the feedback reads.
#pragma once

#include <cstddef>
#include <span>

// What runs beside the scaled loop: nothing (z stays empty), or the plain
// recursion of another sequence z, term by term between the scaled terms.
struct nothing_beside {
  static constexpr bool present = false;
  std::span<double> z;
};

struct plain_beside {
  static constexpr bool present = true;
  std::span<double> z;
};

// Whether the feedback coefficients a[1..] are small enough for the scaled
// domain.
bool coefficients_allow_images(std::span<const double> a);

// Samples begin .. end-1 (begin >= the order) of y, y[i] holding the
// numerator part on entry, in the scaled domain when the last outputs allow
// it, with beside's plain recursion run in the same loop. Returns the first
// sample not computed (begin when none was); every value is back in y on
// return.
std::size_t image_feedback(std::span<const double> a, std::span<double> y, std::size_t begin,
                           std::size_t end, const nothing_beside &beside);
std::size_t image_feedback(std::span<const double> a, std::span<double> y, std::size_t begin,
                           std::size_t end, const plain_beside &beside);
