// The grid evaluation of coefficient arrays: the workspace, the scaling by
// a power of two, the plain stage with its acceptance test, the redo of the
// points it does not accept in the shifted basis (shifted_basis.h) and then
// in double-double, the certification of those (certified_horner.h), and
// the term-by-term sums of arrays that are not finite. grid_evaluation.h
// holds the error analysis.
#include "response/grid_evaluation.h"

#include "response/certified_horner.h"
#include "response/grid_kernels.h"
#include "response/grid_transform.h"
#include "response/redo_marks.h"
#include "response/shifted_basis.h"
#include "response/unit_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Points of one call of the plain kernel, and of the double-double kernel.
constexpr int32_t plain_block = 256;
constexpr int32_t redo_block = 64;

// Everything the evaluation keeps for a grid, carved from one block of
// bytes: the unit tables of the grid, then for the points of one call the
// plain units, the plain running sums of each polynomial, the double-double
// units of the points to redo and their indices, and which polynomials each
// point must be redone for; and one scaled coefficient array and the
// scratch of the shifted basis.
struct grid_workspace {
  std::span<double> tables;
  double *unit_re;
  double *unit_im;
  double *running[2];
  double *coefficients;
  std::span<double> shifted_scratch;
  unit_value_parts redo_units;
  grid_transform_room transform;
  int32_t *redo_points;
  std::uint8_t *redo_for;
};

struct workspace_layout {
  int32_t n;
  std::size_t table_doubles;
  std::size_t padded_points;
  std::size_t longest;
  std::size_t transform_bytes;

  std::size_t doubles() const {
    return table_doubles + 8 * padded_points + longest + shifted_basis_scratch_size(longest);
  }
  std::size_t bytes() const {
    return doubles() * sizeof(double) + transform_bytes + padded_points * (sizeof(int32_t) + 1);
  }
};

workspace_layout layout_for(int32_t n, int32_t block, std::size_t longest) {
  return {n, unit_tables_size(n), static_cast<std::size_t>(grid_kernel_padded(block)), longest,
          grid_transform_room_bytes(n, longest)};
}

grid_workspace carve(std::span<std::byte> bytes, const workspace_layout &l) {
  auto *next = reinterpret_cast<double *>(bytes.data());
  auto take = [&next](std::size_t count) {
    double *start = next;
    next += count;
    return start;
  };
  grid_workspace w{};
  w.tables = {take(l.table_doubles), l.table_doubles};
  w.unit_re = take(l.padded_points);
  w.unit_im = take(l.padded_points);
  w.running[0] = take(l.padded_points);
  w.running[1] = take(l.padded_points);
  w.redo_units.re_hi = take(l.padded_points);
  w.redo_units.re_lo = take(l.padded_points);
  w.redo_units.im_hi = take(l.padded_points);
  w.redo_units.im_lo = take(l.padded_points);
  w.coefficients = take(l.longest);
  const std::size_t shifted_doubles = shifted_basis_scratch_size(l.longest);
  w.shifted_scratch = {take(shifted_doubles), shifted_doubles};
  auto *after = reinterpret_cast<std::byte *>(next);
  if (l.transform_bytes != 0) {
    w.transform = grid_transform_carve(l.n, l.longest, {after, l.transform_bytes});
  }
  w.redo_points = reinterpret_cast<int32_t *>(after + l.transform_bytes);
  w.redo_for = reinterpret_cast<std::uint8_t *>(w.redo_points + l.padded_points);
  return w;
}

// One polynomial of the call and where its values go.
struct polynomial {
  std::span<const double> coefficients;
  std::span<complex_value> values;
  std::uint8_t redo_bit;
  int index; // of its running sums in the workspace
};

// The plain units of points first ... first + count - 1, the padding
// repeating the last: of the whole grid by its mirrored pairs, of a part of
// it by ranges (the same bits).
void form_plain_units(const unit_tables &tables, const grid_workspace &w, int32_t first,
                      int32_t count) {
  if (first == 0 && count == tables.request.n_points) {
    plain_units_of_grid(tables, w.unit_re, w.unit_im);
    std::fill(w.unit_re + count, w.unit_re + grid_kernel_padded(count), w.unit_re[count - 1]);
    std::fill(w.unit_im + count, w.unit_im + grid_kernel_padded(count), w.unit_im[count - 1]);
    return;
  }
  // Each range but the last fills whole vectors; the last pads its own.
  for (int32_t done = 0; done < count; done += plain_units_block) {
    plain_units_of_range(tables, first + done, std::min(plain_units_block, count - done),
                         w.unit_re + done, w.unit_im + done);
  }
}

// Literal sums x = c[0] + sum c[k] re(u^k), y = sum c[k] im(u^k), the powers
// by repeated products, for arrays with an infinity or a NaN: they give
// infinities and NaN where the textbook sums do, which Horner's rule would
// mix into NaN.
void term_sums(std::span<const double> c, const grid_workspace &w,
               std::span<complex_value> values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const complex_value u{w.unit_re[i], w.unit_im[i]};
    complex_value power{1.0, 0.0};
    complex_value sum{c[0], 0.0};
    for (std::size_t k = 1; k < c.size(); ++k) {
      complex_mul(power, u, power);
      sum.re += c[k] * power.re;
      sum.im += c[k] * power.im;
    }
    values[i] = sum;
  }
}

// The exponent of 2 that brings the largest magnitude of c into [1, 2), and
// c scaled by it into scaled; 0 for an all-zero array.
int32_t scale_coefficients(std::span<const double> c, double *scaled) {
  double largest = 0.0;
  for (const double v : c) {
    largest = std::max(largest, std::fabs(v));
  }
  const int32_t exponent = largest == 0.0 ? 0 : std::ilogb(largest);
  for (std::size_t k = 0; k < c.size(); ++k) {
    scaled[k] = std::ldexp(c[k], -exponent);
  }
  return exponent;
}

// Stage 2 for one scaled polynomial: every value and its running sum, and
// the points whose
// bound the tolerance does not cover marked for the redo (by the kernel:
// compared squared, without a square root per point; the scaled values lie
// below 2 nc, so their squares cannot overflow. Where they underflow (|v|
// below 2^-500) the point is redone, as it must be: |c[k]| <= |r_k| +
// |r_k+1| makes the running sum at least half the largest scaled
// coefficient, 1/2, so the bound exceeds u, far above the tolerance times
// such a |v|).
void plain_stage(const grid_kernels &kernels, const double *c, int32_t nc, const grid_workspace &w,
                 const polynomial &p) {
  // A constant (the denominator of every FIR filter) is its own value at
  // every point, exactly: neither the kernel nor the bound has anything to
  // add.
  if (nc == 1) {
    std::fill(p.values.begin(), p.values.end(), complex_value{c[0], 0.0});
    return;
  }
  const auto n = static_cast<int32_t>(p.values.size());
  // The last block's points past a whole vector go through a vector of
  // their own, the padding of the units, so that no value is written past
  // n; the running sums have room for it.
  double *running = w.running[p.index];
  const int32_t whole = grid_kernel_whole(n);
  for (int32_t first = 0; first < whole; first += plain_block) {
    kernels.plain_horner(c, nc, w.unit_re + first, w.unit_im + first,
                         std::min(plain_block, whole - first), p.values.data() + first,
                         running + first, w.redo_for + first, p.redo_bit);
  }
  if (whole < n) {
    complex_value last[grid_kernel_lanes];
    kernels.plain_horner(c, nc, w.unit_re + whole, w.unit_im + whole, grid_kernel_lanes, last,
                         running + whole, w.redo_for + whole, p.redo_bit);
    std::copy(last, last + (n - whole), p.values.begin() + whole);
  }
}

// The transform stage for one scaled polynomial on a grid where it applies:
// the points marked for it take the transform's value where its bound
// vouches, and are no longer marked.
void transform_stage(const unit_tables &tables, const grid_workspace &w,
                     std::span<const double> scaled, int32_t first, const polynomial &p) {
  const auto n = static_cast<int32_t>(p.values.size());
  int32_t i = next_marked_point(w.redo_for, 0, n, p.redo_bit);
  if (i == n || !grid_transform_applies(tables.request.n_points, scaled.size())) {
    return;
  }
  const transform_values t = grid_transform_of(w.transform, tables, scaled, p.index);
  if (t.values == nullptr) {
    return;
  }
  for (; i < n; i = next_marked_point(w.redo_for, i + 1, n, p.redo_bit)) {
    const auto on_grid = static_cast<std::size_t>(first + i);
    if (t.refused[on_grid] == 0) {
      p.values[static_cast<std::size_t>(i)] = t.values[on_grid];
      w.redo_for[i] = static_cast<std::uint8_t>(w.redo_for[i] & ~p.redo_bit);
    }
  }
}

// Stage 4 for one scaled polynomial over the points marked for it, whose
// double-double units stand in redo_units at the positions of redo_points.
void double_double_stage(const grid_kernels &kernels, const double *c, int32_t nc,
                         const grid_workspace &w, int32_t redo_count, const polynomial &p) {
  int32_t slots[redo_block];
  double re[redo_block];
  double im[redo_block];
  int32_t slot = 0;
  while (slot < redo_count) {
    int32_t count = 0;
    for (; slot < redo_count && count < redo_block; ++slot) {
      if ((w.redo_for[w.redo_points[slot]] & p.redo_bit) != 0) {
        slots[count++] = slot;
      }
    }
    if (count == 0) {
      break;
    }
    const int32_t padded = grid_kernel_padded(count);
    for (int32_t j = count; j < padded; ++j) {
      slots[j] = slots[count - 1];
    }
    kernels.dd_horner(c, nc, w.redo_units, slots, padded, re, im);
    for (int32_t j = 0; j < count; ++j) {
      p.values[static_cast<std::size_t>(w.redo_points[slots[j]])] = {re[j], im[j]};
    }
  }
}

// The points of the call (counted from first) that either polynomial must
// redo, listed (padded by repeating the last), and their double-double
// units, formed a run of listed points at a time at their indices on the
// grid; returns how many.
int32_t list_redo_points(const unit_tables &tables, const grid_workspace &w, int32_t first,
                         int32_t n) {
  int32_t count = 0;
  for (int32_t i = next_marked_point(w.redo_for, 0, n, 0xff); i < n;
       i = next_marked_point(w.redo_for, i + 1, n, 0xff)) {
    w.redo_points[count++] = i;
  }
  if (count > 0) {
    const int32_t padded = grid_kernel_padded(count);
    for (int32_t j = count; j < padded; ++j) {
      w.redo_points[j] = w.redo_points[count - 1];
    }
    // A multiple of every lane count, as unit_values_at asks of each run.
    constexpr int32_t run = 256;
    int32_t on_grid[run];
    for (int32_t done = 0; done < padded; done += run) {
      const int32_t listed = std::min(run, padded - done);
      for (int32_t j = 0; j < listed; ++j) {
        on_grid[j] = first + w.redo_points[done + j];
      }
      const unit_value_parts out{w.redo_units.re_hi + done, w.redo_units.re_lo + done,
                                 w.redo_units.im_hi + done, w.redo_units.im_lo + done};
      unit_values_at(tables, {on_grid, static_cast<std::size_t>(listed)}, out);
    }
  }
  return count;
}

// Evaluates the polynomials (one or two) of a call at points first ...
// first + values.size() - 1 of the grid of the tables, in the room that
// grid_blocks_start carved; returns their exponents in the same order.
void evaluate(const grid_blocks &blocks, std::span<const polynomial> polynomials, int32_t first,
              int32_t *exponents) {
  const std::size_t points = polynomials.front().values.size();
  const auto n = static_cast<int32_t>(points);
  const unit_tables &tables = blocks.tables;
  const grid_workspace w = carve(blocks.workspace, layout_for(tables.request.n_points, blocks.block,
                                                              blocks.longest_coefficients));
  form_plain_units(tables, w, first, n);
  std::memset(w.redo_for, 0, static_cast<std::size_t>(grid_kernel_padded(n)));
  const grid_kernels &kernels = grid_kernels_chosen();
  // Each polynomial's scaled array is formed again for stage 4, so that one
  // array of room serves both.
  for (std::size_t p = 0; p < polynomials.size(); ++p) {
    const polynomial &poly = polynomials[p];
    exponents[p] = 0;
    if (poly.coefficients.empty()) {
      std::fill(poly.values.begin(), poly.values.end(), complex_value{0.0, 0.0});
    } else if (!all_finite(poly.coefficients)) {
      term_sums(poly.coefficients, w, poly.values);
    } else {
      exponents[p] = scale_coefficients(poly.coefficients, w.coefficients);
      const std::span<const double> scaled{w.coefficients, poly.coefficients.size()};
      plain_stage(kernels, w.coefficients, static_cast<int32_t>(scaled.size()), w, poly);
      shifted_basis_stage(scaled, w.unit_re, w.unit_im, w.shifted_scratch, w.redo_for,
                          poly.redo_bit, poly.values);
      transform_stage(tables, w, scaled, first, poly);
    }
  }
  const int32_t redo_count = list_redo_points(tables, w, first, n);
  if (redo_count == 0) {
    return;
  }
  for (const polynomial &poly : polynomials) {
    if (!poly.coefficients.empty() && all_finite(poly.coefficients)) {
      scale_coefficients(poly.coefficients, w.coefficients);
      const std::span<const double> scaled{w.coefficients, poly.coefficients.size()};
      double_double_stage(kernels, w.coefficients, static_cast<int32_t>(scaled.size()), w,
                          redo_count, poly);
      certify_points(scaled, w.running[poly.index],
                     {w.redo_points, static_cast<std::size_t>(redo_count)}, w.redo_for,
                     poly.redo_bit, first, tables.request.n_points, poly.values);
    }
  }
}

} // namespace

double plain_error_bound(double running, double unit_re, double unit_im) {
  const double p_re = power_of_two_below(unit_re);
  const double p_im = power_of_two_below(unit_im);
  return (running_bound_factor + running_bound_unit_factor * (p_re * p_re + p_im * p_im)) *
         unit_roundoff * running;
}

std::size_t grid_evaluation_workspace_size(int32_t n, std::size_t longest_coefficients) {
  return grid_block_workspace_size(n, n, longest_coefficients);
}

std::size_t grid_block_workspace_size(int32_t n, int32_t block, std::size_t longest_coefficients) {
  return n <= 0 ? 0 : layout_for(n, std::min(block, n), longest_coefficients).bytes();
}

grid_blocks grid_blocks_start(int32_t n, int32_t block, std::size_t longest_coefficients,
                              std::span<std::byte> workspace) {
  grid_blocks blocks{{}, std::min(block, n), longest_coefficients, workspace};
  if (n > 0) {
    const grid_workspace w = carve(workspace, layout_for(n, blocks.block, longest_coefficients));
    blocks.tables = unit_tables_build(n, w.tables);
    if (w.transform.formed != nullptr) {
      grid_transform_clear(w.transform);
    }
  }
  return blocks;
}

int32_t grid_evaluate(std::span<const double> coefficients, std::span<std::byte> workspace,
                      std::span<complex_value> values) {
  if (values.empty()) {
    return 0;
  }
  const auto n = static_cast<int32_t>(values.size());
  const grid_blocks blocks = grid_blocks_start(n, n, coefficients.size(), workspace);
  const polynomial polynomials[] = {{coefficients, values, 1, 0}};
  int32_t exponent = 0;
  evaluate(blocks, polynomials, 0, &exponent);
  return exponent;
}

grid_filter_exponents grid_evaluate_filter(std::span<const double> numerator,
                                           std::span<const double> denominator,
                                           std::span<std::byte> workspace,
                                           std::span<complex_value> numerator_values,
                                           std::span<complex_value> denominator_values) {
  const auto n = static_cast<int32_t>(numerator_values.size());
  const grid_blocks blocks =
      grid_blocks_start(n, n, std::max(numerator.size(), denominator.size()), workspace);
  return grid_evaluate_filter_block(blocks, numerator, denominator, 0, numerator_values,
                                    denominator_values);
}

grid_filter_exponents grid_evaluate_filter_block(const grid_blocks &blocks,
                                                 std::span<const double> numerator,
                                                 std::span<const double> denominator, int32_t first,
                                                 std::span<complex_value> numerator_values,
                                                 std::span<complex_value> denominator_values) {
  if (numerator_values.empty()) {
    return {0, 0};
  }
  const polynomial polynomials[] = {{numerator, numerator_values, 1, 0},
                                    {denominator, denominator_values, 2, 1}};
  int32_t exponents[2] = {0, 0};
  evaluate(blocks, polynomials, first, exponents);
  return {exponents[0], exponents[1]};
}
