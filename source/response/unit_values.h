// The unit-values stage of the grid evaluation: e^{-j w_i} at the grid's
// own doubles w_i = ((i * (1/N)) * 0.5) * fl(2pi) (grid.cpp), formed by the
// project's own arithmetic so that every build gives the same bits: no
// call to the C library's cos or sin, whose accuracy differs between
// platforms.
// The values come from double-double tables of cos and sin of m*pi/(2N)
// on the first eighth of the turn, in two levels (m = q * step + r, about
// 2 sqrt(N/2) entries in all), each entry from its Taylor series; each
// point's entry is folded out to i*pi/N by symmetry and turned by the small
// offset w_i - i*pi/N. Accuracy, the premise of every analysis of the core
// (precision.h): in double-double every part within 2^-104 of the exact
// value; the plain values, formed more cheaply, are the exact values
// rounded to nearest, give or take 2^-100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A double-double value hi + lo in plain storage.
struct double_pair {
  double hi;
  double lo;
};

// What the tables and the offsets of a grid of N points depend on.
struct unit_table_request {
  int32_t n_points;
  double n;                    // N
  double_pair reciprocal;      // 1/N; hi is the grid's 1/N
  double_pair half_reciprocal; // 1/(2N)
};

// The two levels: records of four doubles (cos hi, cos lo, sin hi, sin lo)
// at q * step * pi/(2N) (coarse) and r * pi/(2N) (fine).
struct unit_table_view {
  int32_t step;
  double inverse_step; // 1 / step, rounded
  const double *coarse;
  const double *fine;
};

// How far the Taylor series of the table entries go: up to the power last
// (even), and in plain arithmetic for the steps of Horner's rule from the
// power plain_from up.
struct taylor_terms {
  int last;
  int plain_from;
};

// Where unit values go: e^{-j w} = re + j im, each part hi + lo, one double
// of each array per listed point.
struct unit_value_parts {
  double *re_hi;
  double *re_lo;
  double *im_hi;
  double *im_lo;
};

struct unit_tables {
  unit_table_request request;
  unit_table_view view;
};

// Doubles of storage that unit_tables_build needs for N points (0 for
// N <= 0).
std::size_t unit_tables_size(int32_t n);

// Builds the tables of a grid of n > 0 points in storage (at least
// unit_tables_size(n) doubles), which they use until it is released.
unit_tables unit_tables_build(int32_t n, std::span<double> storage);

// The double-double units of the listed points (each 0 <= i < N);
// points.size() must be a multiple of grid_kernel_lanes (grid_kernels.h),
// and each array of out as long.
void unit_values_at(const unit_tables &tables, std::span<const int32_t> points,
                    const unit_value_parts &out);

// Points a call of plain_units_of_range takes at most.
inline constexpr int32_t plain_units_block = 256;

// The plain units re + j im of points first ... first + count - 1 (count at
// most plain_units_block); re and im have room for grid_kernel_padded(count)
// values (grid_kernels.h), the padding repeating the last point.
void plain_units_of_range(const unit_tables &tables, int32_t first, int32_t count, double *re,
                          double *im);

// The plain units of every point of the grid of the tables, the bits that
// plain_units_of_range gives, into re and im of N values each: a point and
// its mirror N - i from one angle sum where they fill whole vectors.
void plain_units_of_grid(const unit_tables &tables, double *re, double *im);

// cos w_i and sin w_i of every point of a grid of N = cosines.size()
// points, each the exact value rounded to nearest (within 2^-100): for
// e^{+j w} = cos + j sin, as root products want it. storage: at least
// unit_tables_size(N) doubles, where the tables it builds stay for the
// double-double units of the same grid; it returns them (for N > 0).
unit_tables grid_cos_sin(std::span<double> storage, std::span<double> cosines,
                         std::span<double> sines);

// w_i - i*pi/N for point i of n, rounded to nearest from a value good to
// about 2^-100 relative.
double grid_frequency_offset(int32_t i, int32_t n);
