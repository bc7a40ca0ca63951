// The two inner loops of the grid evaluation for processors with AVX2 and
// FMA, four points to a vector. They give exactly the bits of the portable
// loops in grid_evaluation.cpp (same operations in the same order; the one
// fused operation forms the exact remainder of a product, which the portable
// loop forms exactly too), and are used only when the processor has both.
#pragma once

#include "response/complex.h"

#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(_M_X64))
#define SORVANE_GRID_AVX2 1
#endif

#if defined(SORVANE_GRID_AVX2)

// True when the processor that runs this has AVX2 and FMA.
bool grid_avx2_available();

struct grid_kernel_tables {
  int32_t n;
  const double *plain;  // cos, sin pairs
  const double *offset; // to double precision, every point
  const double *unit;   // e^{-j w_i} in double-double where a point needs it
};

// Plain sums for points first ... first + count - 1, count a multiple of 4.
void grid_plain_sums_avx2(const double *c, std::size_t nc, const grid_kernel_tables &t,
                          int32_t first, int32_t count, double *x, double *y, double *running);

// Compensated values for the listed points, count a multiple of 4.
void grid_compensated_points_avx2(const double *c, std::size_t nc, const grid_kernel_tables &t,
                                  const int32_t *points, int32_t count, complex_value *values);

#endif
