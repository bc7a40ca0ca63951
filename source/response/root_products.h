// The zero and pole products of the zero-pole form on the frequency grid,
// exact for any finite roots: each product is carried as a mantissa and a
// power-of-two exponent, so that no finite roots overflow or underflow it,
// and a point whose plain product is not known to be good enough is formed
// again in double-double.
//
// Error analysis of the plain pass (u = 2^-53, round to nearest, no fused
// operations):
// - Premise: the plain unit e^ = (cos w, sin w) has each part within one
//   unit in its last place, so |e^ - e| <= plain_unit_error u with
//   plain_unit_error = 2.
// - Each root r is scaled by sigma = 2^-s, s = 0 for max(|Re r|, |Im r|) < 1
//   and otherwise the exponent of 1 + max(|Re r|, |Im r|); every factor
//   f = sigma (e - r) then has |f| < 3.5. The products by sigma are exact but
//   for underflow, at most 2^-1074 a part. The factor is
//   f^ = fl(fl(sigma e^) + fl(-sigma r)), whose sum rounds each part by at
//   most u of itself: |f^ - f| <= a + u |f^| with
//   a = plain_unit_error u sigma + 2^-1073, the root's own absolute error.
// - A complex product without fused operations is within sqrt(5) u of its
//   exact value; multiplying by powers of two to renormalise is exact.
// - So the product of n factors has relative error at most, to first order,
//   sum_k a_k / m_k + n (1 + sqrt(5)) u, with m_k = max(|Re f^_k|, |Im f^_k|)
//   <= |f^_k|; the plain pass carries sum_k a_k / m_k as the ratio of two
//   running products, and claims that sum times plain_bound_margin. The
//   margin covers the second-order terms, the rounding of the bound itself
//   and the difference between |f^_k| and |f_k|, while the bound is below
//   the tolerance.
// - A point is kept when the claimed bound is at most root_product_tolerance
//   (a NaN or infinite bound is not); otherwise it is formed again.
// Between renormalisations, which come every renormalisation_interval
// factors, a kept product stays between 2^-620 and 2^60: a factor with
// m_k below 2^-19 alone gives a bound above the tolerance.
//
// The double-double pass: the factors from the double-double unit (within
// about 1e-31) minus the exactly scaled roots, the products in double-double
// renormalised whenever they leave 2^-400 ... 2^400. Its relative error is
// about 1e-31 sum_k 1 / |f_k| plus a few u^2 per factor: where the product is
// at least 1e-20 of prod(1 + |r_k|), every |f_k| is at least 1e-20 of
// (1 + |r_k|) sigma_k >= 1e-20, so the error stays below about 1e-11.
//
// Magnitude and phase: two products within 3e-11 each, their moduli, the
// ratio, the gain and atan2 add a few u; the magnitude is then within 1e-10
// relative and the raw phase within 1e-10 radians.
//
// A change to the unit values' accuracy changes plain_unit_error; a change
// to the arithmetic of the pass (fused operations, another product formula)
// changes the per-factor term; both must keep the bound tests failing when
// the constant is halved.
#pragma once

#include "response/complex.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The plain unit's error in modulus, in units of u.
inline constexpr double plain_unit_error = 2.0;
// The factor on the first-order bound.
inline constexpr double plain_bound_margin = 1.01;
// Largest relative bound that a plain product may carry and be kept.
inline constexpr double root_product_tolerance = 3e-11;
// Factors between two renormalisations of the plain products.
inline constexpr std::size_t renormalisation_interval = 32;

// For each point i of the grid w (w.size() points, w[i] its radian
// frequency) the product over the first count roots r_k of
// (e^{j w[i]} - r_k) equals mantissas[i] * 2^exponents[i]; roots holds real
// and imaginary parts interleaved, and count is at most roots.size() / 2.
// With finite roots, every mantissa that is not 0 has its larger part
// between 0.5 and 1. A root that is not finite makes every point the
// textbook product from (1, 0) in stored order, and its exponent 0.
void grid_root_products(std::span<const double> roots, std::size_t count, std::span<const double> w,
                        std::span<complex_value> mantissas, std::span<double> exponents);

// The plain pass alone, for finite roots: the same mantissas and exponents
// where it keeps a point, and the bound it claims for every point.
void grid_root_products_plain(std::span<const double> roots, std::size_t count,
                              std::span<const double> w, std::span<complex_value> mantissas,
                              std::span<double> exponents, std::span<double> bounds);

// The double-double pass alone at point i of the grid of n points.
void root_product_exact(std::span<const double> roots, std::size_t count, int32_t i, int32_t n,
                        complex_value &mantissa, double &exponent);

// With true, the portable loop runs even where the processor has AVX2; both
// give the same bits, which the tests check with this.
void root_products_force_portable(bool portable);
