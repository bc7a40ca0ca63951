// The kernels of the grid evaluation and of the unwrapping sweep, chosen in
// one place. Each kernel text (taylor_tables_kernels.h,
// unit_values_kernels.h, transform_kernels.h, plain_horner_kernels.h, shifted_horner_kernels.h,
// double_double_horner_kernels.h, phase_angles_kernels.h,
// magnitude_values_kernels.h, phase_magnitude_kernels.h,
// root_products_kernels.h, unwrap_kernels.h) is instantiated once per lane
// type; a table entry, made by make_entry<Lane> (grid_kernel_entry.h), holds
// one instantiation of every kernel. The table lists the portable entry
// first and after it each vector entry the processor and the operating
// system support (probed once, grid_kernels.cpp), narrowest first. Every
// entry gives the same bits.
#pragma once

#include "response/complex.h"
#include "response/grid_transform.h"
#include "response/root_products.h"
#include "response/unit_values.h"
#include "response/unwrap_stretch.h"

#include <cstdint>
#include <span>

// Every count passed to a kernel is a multiple of this, which every entry's
// lane width divides (make_entry checks it), so that no kernel has a
// partial vector to deal with: callers pad their arrays and lists.
inline constexpr int32_t grid_kernel_lanes = 8;

// count rounded up to a multiple of grid_kernel_lanes.
constexpr int32_t grid_kernel_padded(int32_t count) {
  return (count + grid_kernel_lanes - 1) / grid_kernel_lanes * grid_kernel_lanes;
}

// count rounded down to a multiple of grid_kernel_lanes: the points that
// fill whole vectors.
constexpr int32_t grid_kernel_whole(int32_t count) {
  return count / grid_kernel_lanes * grid_kernel_lanes;
}

struct grid_kernels {
  const char *name;
  // cos and sin of m[j] * pi/(2N) for j < count, as records of four doubles
  // (cos hi, cos lo, sin hi, sin lo), by Taylor series as far as terms says.
  void (*table_entries)(const unit_table_request &request, const double *m, int32_t count,
                        const taylor_terms &terms, double *records);
  // e^{-j w_i} in double-double for the listed points.
  void (*unit_values)(const unit_table_request &request, const unit_table_view &tables,
                      const int32_t *points, int32_t count, const unit_value_parts &out);
  // e^{-j w_i} rounded to plain re + j im for the listed points.
  void (*plain_unit_values)(const unit_table_request &request, const unit_table_view &tables,
                            const int32_t *points, int32_t count, double *re, double *im);
  // e^{-j w_i} rounded to plain re + j im for points 1 ... pairs and
  // N - 1 ... N - pairs, pairs a multiple of grid_kernel_lanes and at most
  // (N - 1) / 2, each at its own index of re and im.
  void (*plain_mirrored_units)(const unit_table_request &request, const unit_table_view &tables,
                               int32_t pairs, double *re, double *im);
  // e^{-j i pi/N} in double-double for the listed points.
  void (*grid_roots)(const unit_table_request &request, const unit_table_view &tables,
                     const int32_t *points, int32_t count, const unit_value_parts &out);
  // The transform stage (transform_kernels.h): the grid's points' nearest
  // angles and offsets; the start of a series; one term's transform; its
  // accumulation; the values and verdicts; the prediction of whether the
  // stage pays.
  void (*transform_offsets)(const unit_table_request &transform_request,
                            const unit_table_request &grid_request, const transform_points &points);
  void (*transform_start)(double k, const transform_points &points);
  void (*transform_pass)(const double *hi, const double *lo, int32_t nc,
                         const transform_roots &roots, const transform_scratch &scratch);
  void (*transform_accumulate)(const transform_points &points, const transform_roots &roots,
                               const transform_scratch &scratch, const transform_term &term);
  void (*transform_finish)(const transform_points &points, double cut, complex_value *values,
                           std::uint8_t *refused);
  int32_t (*transform_prediction)(const double *c, int32_t nc, const transform_roots &roots,
                                  double sum_abs, const transform_scratch &scratch);
  // Plain Horner's rule on count consecutive points with units u_re + j u_im
  // into values, each point's running sum for the error bound
  // (grid_evaluation.h), and redo_bit set in redo_for[j] where that bound
  // is not within the tolerance of |values[j]|.
  void (*plain_horner)(const double *c, int32_t nc, const double *u_re, const double *u_im,
                       int32_t count, complex_value *values, double *running,
                       std::uint8_t *redo_for, std::uint8_t redo_bit);
  // Double-double Horner's rule for count points whose units sit at
  // positions slots[j] of units; the values rounded to plain re + j im.
  void (*dd_horner)(const double *c, int32_t nc, const unit_value_parts &units,
                    const int32_t *slots, int32_t count, double *re, double *im);
  // Plain Horner's rule in t = z^-1 - s on a polynomial re-expanded around
  // s, for count points t = t_re + j t_im of modulus t_abs, and the weights
  // of each point's error bound (shifted_horner_kernels.h).
  void (*shifted_horner)(const double *d, const double *slack, int32_t nc, const double *t_re,
                         const double *t_im, const double *t_abs, int32_t count, double *re,
                         double *im, double *weight, double *weight_before_last);
  // phi[i] = arg b[i] - arg a[i] for i < count (phase_angles_kernels.h).
  void (*raw_phase)(const complex_value *b, const complex_value *a, double *phi, int32_t count);
  // The plain factors of count roots multiplied into a block of points
  // (root_products_kernels.h); returns how many vectors of points hold a
  // bound not within the tolerance.
  int32_t (*root_factors)(const scaled_root *roots, int32_t count, int32_t points,
                          const root_factor_run &run, const root_factor_block &block);
  // magnitude[i] = (|b[i]| / |a[i]|) * factor for i < count, points whose
  // moduli need scaling by point_magnitude (magnitude_values_kernels.h).
  void (*coefficient_magnitude)(const complex_value *b, const complex_value *a, double factor,
                                double *magnitude, int32_t count,
                                double (*point_magnitude)(const complex_value &,
                                                          const complex_value &, double));
  // The same times 2^(exponents[i] + shift), values that are not normal
  // powers of two by scaled_point (magnitude_values_kernels.h).
  void (*zero_pole_magnitude)(const complex_value *b, const complex_value *a, double factor,
                              const double *exponents, double shift, double *magnitude,
                              int32_t count,
                              double (*point_magnitude)(const complex_value &,
                                                        const complex_value &, double),
                              double (*scaled_point)(double value, double exponent));
  // raw_phase and coefficient_magnitude of the same count points in one
  // pass (phase_magnitude_kernels.h).
  void (*raw_phase_and_magnitude)(const complex_value *b, const complex_value *a, double factor,
                                  double *phi, double *magnitude, int32_t count,
                                  double (*point_magnitude)(const complex_value &,
                                                            const complex_value &, double));
  // The unwrapping sweep's quiet blocks from element first on, at most
  // count elements; returns the elements filled (unwrap_kernels.h).
  int32_t (*unwrap_quiet_blocks)(const unwrap_arrays &arrays, const unwrap_counts &counts,
                                 int32_t first, int32_t count);
};

// Every entry this processor can run, portable first.
std::span<const grid_kernels> grid_kernel_table();

// The entry the evaluation uses: the last of the table, or the one forced.
const grid_kernels &grid_kernels_chosen();

// Forces an entry of the table to be chosen, or with null the last again;
// for tests and comparisons.
void grid_kernels_force(const grid_kernels *entry);

// With true, the portable entry is chosen even where the processor has
// more; with false, the last again.
void grid_kernels_force_portable(bool portable);

// The portable instantiation (grid_kernels_portable.cpp); each vector one
// is reached through the table alone.
extern const grid_kernels grid_kernels_portable;

// Points 0 .. count-1 through one entry of the table, for kernels whose
// points are independent and whose arrays are not padded: run(kernels,
// first, points) takes the whole vectors by the chosen entry and the points
// after them by the portable one, which gives the same bits.
template <typename Run> void grid_kernels_run_unpadded(int32_t count, const Run &run) {
  const int32_t whole = grid_kernel_whole(count);
  run(grid_kernels_chosen(), 0, whole);
  run(grid_kernels_portable, whole, count - whole);
}
