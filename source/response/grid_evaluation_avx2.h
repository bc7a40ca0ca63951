// The inner loops of the grid evaluation for processors with AVX2 and FMA,
// four points to a vector: the plain and the double-double Horner's rule
// and the double-double unit values. They give exactly the bits of the
// portable loops in grid_evaluation.cpp (same operations in the same order;
// the fused operations only form the exact remainder of a product, which
// the portable loops form exactly too), and are used only when the
// processor has both.
#pragma once

#include "response/complex.h"

#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(_M_X64))
#define SORVANE_GRID_AVX2 1
#endif

#if defined(SORVANE_GRID_AVX2)

// True when the processor that runs this has AVX2 and FMA.
bool grid_avx2_available();

// What the unit values are formed from: the two levels of double-double
// records (cos hi, sin hi, cos lo, sin lo) at q*step*pi/N and r*pi/N, and
// each point's offset w_i - i*pi/N.
struct grid_unit_tables {
  int32_t n;
  int32_t step;
  const double *coarse;
  const double *fine;
  const double *offset;
};

// e^{-j w_i} in double-double for the listed points, count a multiple of
// 4, stored as four doubles a point (real hi, real lo, imaginary hi,
// imaginary lo) at unit + 4 i.
void grid_units_avx2(const grid_unit_tables &t, const int32_t *points, int32_t count, double *unit);

// Horner's rule r = c[k] + u * r for count points (a multiple of 4) with
// units u_re + j u_im, and the running sums of |re| + |im|.
void grid_horner_sums_avx2(const double *c, std::size_t nc, const double *u_re, const double *u_im,
                           int32_t count, double *x, double *y, double *running);

// Compensated values for the listed points, count a multiple of 4, from
// their double-double units (four doubles a point).
void grid_compensated_points_avx2(const double *c, std::size_t nc, const double *unit,
                                  const int32_t *points, int32_t count, complex_value *values);

#endif
