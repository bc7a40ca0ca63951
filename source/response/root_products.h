// The zero and pole products of the zero-pole form on the frequency grid,
// exact for any finite roots: each product is carried as a mantissa and a
// power-of-two exponent, so that no finite roots overflow or underflow it,
// and a point whose plain product is not known to be good enough is formed
// again in double-double, and where that is not known to be good enough
// either, from a unit in fixed point.
//
// Error analysis of the plain pass (u = unit_roundoff = 2^-53, round to
// nearest, no fused operations):
// - Premise (precision.h): the plain unit e^ = (cos w, sin w) is the exact
//   unit at the grid's own w rounded to nearest, give or take 2^-100 a
//   part, so |e^ - e| <= plain_unit_error u, plain_unit_error = 1 + 2^-46.
// - Each root r is scaled by sigma = 2^-s, s = 0 for max(|Re r|, |Im r|) < 1
//   and otherwise the exponent of 1 + max(|Re r|, |Im r|); every factor
//   f = sigma (e - r) then has |f| < 3.5. The products by sigma are exact but
//   for underflow, at most 2^-1074 a part. The factor is
//   f^ = fl(fl(sigma e^) + fl(-sigma r)), whose sum rounds each part by at
//   most u of itself: |f^ - f| <= a + u |f^| with
//   a = plain_unit_error u sigma + 2^-1073, the root's own absolute error.
// - A complex product without fused operations is within sqrt(5) u of its
//   exact value; renormalising by powers of two is exact but for parts
//   below 2^-1022 of the larger, which err by at most 2^-1074 of it.
// - So the product of n factors has relative error at most, to first order,
//   sum_k a_k / m_k + n (1 + sqrt(5)) u, with m_k = max(|Re f^_k|, |Im f^_k|)
//   <= |f^_k|. The margin plain_bound_margin on the claim covers the
//   second-order terms, the rounding of the bound itself and the
//   difference between |f^_k| and |f_k|, while the bound is below the
//   tolerance.
// - A root far enough from the unit circle has its term bounded once for
//   every point: |f_k| = sigma |e - r| >= g_k with
//   g_k = |sigma^2 - |sigma r|^2| / (sigma + |sigma Re r| + |sigma Im r|)
//   (as |e| = 1 and |sigma r| <= |sigma Re r| + |sigma Im r|), computed
//   from below: the squares' rounding (4u of their sum) and underflow
//   taken off, then times 0.99 for the few roundings left. From
//   |f^ - f| <= a + u |f^| and m_k >= |f^_k| / sqrt(2),
//   a_k / m_k <= sqrt(2) (1 + u) a_k / (g_k - a_k), claimed times 1.01.
//   Such a root is left untracked when this is at most 1/8 of the
//   tolerance shared among the n roots, so that together they take at
//   most 1/8 of it; its m_k is then above 2^-17.
// - Identical roots have bit for bit the same factors, so the same m_k:
//   the first of them is tracked with the sum of their a_k.
// - The plain pass carries the sum of a_k / m_k over the tracked roots as
//   the ratio of two running products, adds the untracked roots' bounds
//   and n (1 + sqrt(5)) u, and claims the whole times plain_bound_margin.
// - A point is kept when the claimed bound is at most acceptance_tolerance
//   (precision.h; a NaN or infinite bound is not); otherwise it is formed again.
// Between renormalisations, which come every renormalisation_interval
// factors, a kept product stays between 2^-650 and 2^60: a factor with
// m_k below 2^-20 alone gives a bound above the tolerance (a_k is at least
// u / 2 where sigma_k > 1/4, and m_k is at least 1/4 where sigma_k <= 1/4).
//
// The double-double pass: the factors f^_k from the double-double unit
// (within double_double_unit_error = 2^-104 a part) minus the exactly
// scaled roots, the products in double-double, renormalised by powers of
// two whenever they leave 2^-400 ... 2^400. A factor errs by at most
// a_k = sqrt 2 sigma_k 2^-104 from the unit, an underflow of at most
// 2^-1072 in its scaling, and 3 u^2 of itself in its sum; a complex
// product of double-double values errs by at most (7 sqrt 2 + 3) u^2 of
// itself (two products of 7 u^2 each and their sum); the rounding to
// plain parts and the renormalisation of the mantissa add 2 u. So the
// relative error is at most, to first order,
//   sum_k (a_k + 2^-1072) / m_k + 17 n u^2 + 2 u,
// m_k the larger part of |f^_k|; the pass claims the sum with 32 n u^2 for
// the rounding, the whole times plain_bound_margin (as above, for the
// second-order terms while the bound is below the tolerance).
// The fixed-point pass: where that bound is above acceptance_tolerance the
// point is formed again from the unit in fixed point of 256 bits of
// fraction (fixed_unit_values.h, within delta ulp, about 2^-236): e - r in
// fixed point, exact but for the truncation of r onto the grid (below
// sqrt 2 ulp), then to double-double (within sqrt 2 (1 + u) ulp and u^2 of
// itself), scaled by sigma and multiplied as above: a_k = sigma_k (delta +
// 2 sqrt 2 1.001) ulp, less where the truncation or the conversion is
// exact. A root with a part of 2^60 or more takes the double-double unit's
// factor (its term is then below 2^-160). At w = 0 the unit is exactly 1:
// a factor that is exactly 0 there, with r exact in fixed point, makes the
// product exactly 0.
// The limit: the fixed-point product is kept whatever its bound; its bound
// is above the tolerance only where the roots' terms 2^-236 sigma_k / m_k
// sum to 3e-11, which needs a root within some 2^-200 of the unit of a
// grid point. A double root comes nowhere near that: the closest found,
// the rounded unit (6.123233995736766e-17, 1) of w = fl(pi/2) on every
// even grid, lies 2.4e-33 (2^-108) from it; over every grid up to 3,100
// points the next closest lies 1.2e-20 from its unit.
//
// Magnitude and phase: two products within acceptance_tolerance each, their moduli, the
// ratio, the gain and atan2 add a few u; the magnitude is then within 1e-10
// relative and the raw phase within 1e-10 radians.
//
// A change to the unit values' accuracy changes plain_unit_error
// (precision.h, derived there from the premise); a change
// to the arithmetic of the pass (fused operations, another product formula)
// changes the per-factor terms. The near-threshold test of the bound fails
// when plain_unit_error is halved: keep it so.
#pragma once

#include "response/complex.h"
#include "response/precision.h"
#include "response/unit_values.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The factor on the first-order bound.
inline constexpr double plain_bound_margin = 1.01;
// Factors between two renormalisations of the plain products.
inline constexpr int32_t renormalisation_interval = 32;

// One root as the plain factors use it: sigma = 2^-shift that scales it,
// -sigma r, the absolute error a of its plain factors (of all its
// repetitions, where it is the first of identical roots), and whether its
// a / m is carried point by point (tracked), or else bounded once for the
// whole circle by circle_term, or carried by an identical root before it
// (circle_term 0); and whether it is the same root as the one just before
// it, whose factors it then shares bit for bit.
struct scaled_root {
  double sigma;
  double neg_re;
  double neg_im;
  double error;
  double shift;
  bool tracked;
  double circle_term;
  bool repeats_previous;
};

// The running values of a block of points in the plain pass: the unit
// (read), the product as a mantissa and an exponent, the two products
// whose ratio is the sum of a_k / m_k over the tracked roots (error_sum
// over size_product), and the bound claimed so far (written).
struct root_factor_block {
  const double *e_re;
  const double *e_im;
  double *re;
  double *im;
  double *exponent;
  double *error_sum;
  double *size_product;
  double *bound;
};

// What one run of roots shares across the block: whether it is the first
// (the running values then start from the product 1 and an empty bound
// instead of being read), the sum of its roots' shifts, and the rest of
// the bound before the margin: the untracked roots' terms so far and the
// rounding of the products.
struct root_factor_run {
  bool first;
  double shift;
  double other_error;
};

// What the products on n points of a grid share: the plain units of those
// points, and the tables of the double-double units they were formed from.
// The points are first ... first + n - 1 of the grid of the tables (first
// is 0 where the view holds the whole grid). Lives in caller storage of
// root_product_grid_size(n) doubles.
struct root_product_grid {
  int32_t n;
  const double *cosines;
  const double *sines;
  unit_tables tables;
  int32_t first;
};

std::size_t root_product_grid_size(int32_t n);
root_product_grid root_product_grid_build(int32_t n, std::span<double> storage);

// For each point i of the grid the product over the first count roots r_k
// of (e^{j w_i} - r_k) equals mantissas[i] * 2^exponents[i]; roots holds
// real and imaginary parts interleaved, and count is at most
// roots.size() / 2. With finite roots, every mantissa that is not 0 has
// its larger part between 0.5 and 1. A root that is not finite makes every
// point the textbook product from (1, 0) in stored order, and its
// exponent 0. mantissas and exponents hold grid.n values each.
void grid_root_products(const root_product_grid &grid, std::span<const double> roots,
                        std::size_t count, std::span<complex_value> mantissas,
                        std::span<double> exponents);

// The plain pass alone, for finite roots: the same mantissas and exponents
// where it keeps a point, and the bound it claims for every point.
void grid_root_products_plain(const root_product_grid &grid, std::span<const double> roots,
                              std::size_t count, std::span<complex_value> mantissas,
                              std::span<double> exponents, std::span<double> bounds);

// The product at point i by one pass past the plain pass, for finite
// roots: level 0 in double-double, level 1 from the fixed-point unit; with
// the relative error bound the pass claims.
struct bounded_root_product {
  complex_value mantissa;
  double exponent;
  double bound;
};
bounded_root_product root_product_at_level(const root_product_grid &grid,
                                           std::span<const double> roots, std::size_t count,
                                           int32_t i, int level);

// Both products of a zero-pole filter on a grid of n points, sharing one
// grid: the zero and pole mantissas, and ratio_exponents[i], the zero
// product's exponent less the pole product's. workspace: at least
// zero_pole_workspace_size(n) doubles.
std::size_t zero_pole_workspace_size(int32_t n);
void grid_zero_pole_products(std::span<const double> zeroes, std::size_t zero_count,
                             std::span<const double> poles, std::size_t pole_count,
                             std::span<double> workspace, std::span<complex_value> zero_mantissas,
                             std::span<complex_value> pole_mantissas,
                             std::span<double> ratio_exponents);

// The same products on a grid of n points in calls of at most block points
// each: the unit tables of the grid, built once in the head of a workspace
// of zero_pole_block_workspace_size(n, block) doubles, and the room of one
// call after them.
struct zero_pole_blocks {
  unit_tables tables;
  int32_t block;
  std::span<double> workspace;
};
std::size_t zero_pole_block_workspace_size(int32_t n, int32_t block);
zero_pole_blocks zero_pole_blocks_start(int32_t n, int32_t block, std::span<double> workspace);

// grid_zero_pole_products on points first ... first + ratio_exponents.size()
// - 1 (at most blocks.block of them): the same bits as there.
void grid_zero_pole_products_block(const zero_pole_blocks &blocks, std::span<const double> zeroes,
                                   std::size_t zero_count, std::span<const double> poles,
                                   std::size_t pole_count, int32_t first,
                                   std::span<complex_value> zero_mantissas,
                                   std::span<complex_value> pole_mantissas,
                                   std::span<double> ratio_exponents);
