// The transform stage's room, the plan of a polynomial's series (how many
// terms, which in double-double), the weights of each term and its bound's
// parts, and the formation of the grid's roots and offsets and of each
// polynomial's values on first use. grid_transform.h holds the error
// analysis.
#include "response/grid_transform.h"

#include "response/double_double.h"
#include "response/grid_kernels.h"
#include "response/precision.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr double sum_margin = 1.0 + 0x1p-30;
constexpr std::uint8_t grid_formed = 1;

int32_t padded_points(int32_t n) { return grid_kernel_padded(n); }

// The most coefficients the stage takes on a grid of n points: on a grid of
// a power of two of points the offsets are a few units in the last place
// of w, and the transforms take 2T; elsewhere the offsets reach pi/(2T),
// and T/8 coefficients keep |t| below pi/16.
std::size_t most_coefficients(int32_t n) {
  const auto length = static_cast<std::size_t>(grid_transform_length(n));
  return length == static_cast<std::size_t>(n) ? 2 * length : length / 8;
}

// The room's parts, counted in doubles, then in bytes.
struct room_layout {
  std::size_t tables;
  std::size_t length;
  std::size_t points;
  std::size_t inputs;

  std::size_t doubles() const {
    return tables + 14 * length + 15 * points + 4 * inputs + (points + 1) / 2;
  }
  std::size_t bytes() const { return doubles() * sizeof(double) + 2 * points + length + 8; }
};

room_layout layout_of(int32_t n, std::size_t longest) {
  const int32_t length = grid_transform_length(n);
  return {unit_tables_size(length), static_cast<std::size_t>(length),
          static_cast<std::size_t>(padded_points(n)), std::min(longest, most_coefficients(n))};
}

// The roots of unity of the transforms' length and every point's nearest
// angle and offset, from unit tables of that length.
void form_grid(const grid_transform_room &room, const unit_tables &grid_tables) {
  const grid_kernels &kernels = grid_kernels_chosen();
  const int32_t length = room.roots.length;
  const unit_tables tables = unit_tables_build(length, room.tables_storage);
  constexpr int32_t run = 256;
  int32_t listed[run];
  const unit_value_parts &roots = room.roots.roots;
  for (int32_t first = 0; first < length; first += run) {
    const int32_t count = std::min(run, length - first);
    for (int32_t j = 0; j < count; ++j) {
      listed[j] = first + j;
    }
    kernels.grid_roots(
        tables.request, tables.view, listed, count,
        {roots.re_hi + first, roots.re_lo + first, roots.im_hi + first, roots.im_lo + first});
  }
  const unit_value_parts &twiddles = room.roots.stage_twiddles;
  for (int32_t h = 8; h < length; h *= 2) {
    for (int32_t j = 0; j < h; ++j) {
      const int32_t from = j * (length / h);
      const int32_t to = h - 8 + j;
      twiddles.re_hi[to] = roots.re_hi[from];
      twiddles.re_lo[to] = roots.re_lo[from];
      twiddles.im_hi[to] = roots.im_hi[from];
      twiddles.im_lo[to] = roots.im_lo[from];
    }
  }
  kernels.transform_offsets(tables.request, grid_tables.request, room.points);
}

void ensure_grid(const grid_transform_room &room, const unit_tables &tables) {
  if ((*room.formed & grid_formed) == 0) {
    form_grid(room, tables);
    *room.formed |= grid_formed;
  }
}

// The series of a polynomial: terms 0 ... last, those below plain_from in
// double-double; x the largest |t| of the grid, s the sum of |c_k|.
struct series_plan {
  int last;
  int plain_from;
  double x;
  double s;
};

series_plan plan_of(const grid_transform_room &room, std::span<const double> c) {
  double largest = 0.0;
  for (int32_t i = 0; i < room.points.count; ++i) {
    largest = std::max(largest, std::fabs(room.points.offset_hi[i]));
  }
  const auto k = static_cast<double>(c.size() - 1);
  const double x = k * largest * (1.0 + 0x1p-40);
  series_plan plan{1, 1, x, 0.0};
  for (const double v : c) {
    plan.s += std::fabs(v);
  }
  plan.s *= sum_margin;
  // x^m / m! term by term: the first term below plain_from is the first
  // plain one, the last term the one before the first below the cut.
  double term = x;
  while (plan.plain_from < transform_most_terms && term >= transform_plain_from) {
    ++plan.plain_from;
    term *= x / plan.plain_from;
  }
  term = x * x / 2.0;
  while (plan.last + 1 < transform_most_terms && term > transform_cut) {
    ++plan.last;
    term *= x / (plan.last + 1);
  }
  plan.plain_from = std::min(plan.plain_from, plan.last + 1);
  return plan;
}

} // namespace

int32_t grid_transform_length(int32_t n) {
  return static_cast<int32_t>(std::bit_ceil(static_cast<std::uint32_t>(std::max(n, 1))));
}

bool grid_transform_applies(int32_t n, std::size_t nc) {
  return n >= 16 && nc >= transform_least_coefficients && nc <= most_coefficients(n);
}

std::size_t grid_transform_room_bytes(int32_t n, std::size_t longest) {
  if (!grid_transform_applies(n, std::min(longest, most_coefficients(n)))) {
    return 0;
  }
  return layout_of(n, longest).bytes();
}

grid_transform_room grid_transform_carve(int32_t n, std::size_t longest,
                                         std::span<std::byte> bytes) {
  const room_layout l = layout_of(n, longest);
  auto *next = reinterpret_cast<double *>(bytes.data());
  auto take = [&next](std::size_t count) {
    double *start = next;
    next += count;
    return start;
  };
  grid_transform_room room{};
  room.tables_storage = {take(l.tables), l.tables};
  room.roots.length = static_cast<int32_t>(l.length);
  room.roots.roots = {take(l.length), take(l.length), take(l.length), take(l.length)};
  room.roots.stage_twiddles = {take(l.length), take(l.length), take(l.length), take(l.length)};
  room.scratch.z = {take(l.length), take(l.length), take(l.length), take(l.length)};
  room.scratch.y_re = take(l.length);
  room.scratch.y_im = take(l.length);
  transform_points &p = room.points;
  p.count = static_cast<int32_t>(l.points);
  p.offset_hi = take(l.points);
  p.offset_lo = take(l.points);
  p.t_hi = take(l.points);
  p.t_lo = take(l.points);
  p.power_hi = take(l.points);
  p.power_lo = take(l.points);
  p.sum = {take(l.points), take(l.points), take(l.points), take(l.points)};
  p.bound = take(l.points);
  room.values[0] = reinterpret_cast<complex_value *>(take(2 * l.points));
  room.values[1] = reinterpret_cast<complex_value *>(take(2 * l.points));
  room.input_hi = take(l.inputs);
  room.input_lo = take(l.inputs);
  room.weight_hi = take(l.inputs);
  room.weight_lo = take(l.inputs);
  p.nearest = reinterpret_cast<int32_t *>(take((l.points + 1) / 2));
  auto *flags = reinterpret_cast<std::uint8_t *>(next);
  room.refused[0] = flags;
  room.refused[1] = flags + l.points;
  room.scratch.marks = flags + 2 * l.points;
  room.formed = flags + 2 * l.points + l.length;
  return room;
}

void grid_transform_clear(const grid_transform_room &room) { *room.formed = 0; }

bool grid_transform_pays(const grid_transform_room &room, const unit_tables &tables,
                         std::span<const double> scaled) {
  ensure_grid(room, tables);
  const series_plan plan = plan_of(room, scaled);
  const auto nc = static_cast<int32_t>(scaled.size());
  const int32_t small = grid_kernels_chosen().transform_prediction(scaled.data(), nc, room.roots,
                                                                   plan.s, room.scratch);
  const double length = room.roots.length;
  const double predicted = small * (tables.request.n_points / length);
  const double weight = plan.plain_from + 0.5 * (plan.last + 1 - plan.plain_from);
  return predicted * nc >= transform_least_work * length * weight;
}

transform_values grid_transform_values_of(const grid_transform_room &room,
                                          const unit_tables &tables, std::span<const double> scaled,
                                          int index) {
  const auto values_formed = static_cast<std::uint8_t>(2 << index);
  ensure_grid(room, tables);
  if ((*room.formed & values_formed) == 0) {
    const grid_kernels &kernels = grid_kernels_chosen();
    const series_plan plan = plan_of(room, scaled);
    const std::size_t nc = scaled.size();
    const auto k = static_cast<double>(nc - 1);
    const double levels = std::countr_zero(static_cast<std::uint32_t>(room.roots.length));
    constexpr double u = unit_roundoff;
    kernels.transform_start(k, room.points);
    for (std::size_t j = 0; j < nc; ++j) {
      room.weight_hi[j] = 1.0;
      room.weight_lo[j] = 0.0;
    }
    for (int m = 0; m <= plan.last; ++m) {
      // The weights (k/K)^m / m!, and the term's sequence and S_m.
      double s_m = 0.0;
      for (std::size_t j = 0; j < nc; ++j) {
        double_double<double> w{room.weight_hi[j], room.weight_lo[j]};
        if (m > 0) {
          w = dd_div(dd_mul(w, dd_div({static_cast<double>(j), 0.0}, k)), m);
          room.weight_hi[j] = w.hi;
          room.weight_lo[j] = w.lo;
        }
        const double_double<double> a = dd_mul(w, scaled[j]);
        room.input_hi[j] = m < plan.plain_from ? a.hi : w.hi * scaled[j];
        room.input_lo[j] = a.lo;
        s_m += std::fabs(scaled[j]) * w.hi;
      }
      s_m *= sum_margin;
      const bool in_dd = m < plan.plain_from;
      const transform_term term{m, in_dd,
                                in_dd ? (46.1 * levels + 29.1 + 14.0 * m) * u * u * s_m
                                      : (9.7 * levels + 9.0) * u * s_m,
                                (11.0 + 4.0 * (plan.last + 1)) * u * u + m * 0x1p-98};
      kernels.transform_pass(room.input_hi, in_dd ? room.input_lo : nullptr,
                             static_cast<int32_t>(nc), room.roots, room.scratch);
      kernels.transform_accumulate(room.points, room.roots, room.scratch, term);
    }
    double factorial = 1.0;
    for (int m = 2; m <= plan.last + 1; ++m) {
      factorial *= m;
    }
    const double cut = plan.s / (factorial * (1.0 - plan.x)) * sum_margin;
    kernels.transform_finish(room.points, cut, room.values[index], room.refused[index]);
    *room.formed |= values_formed;
  }
  return {room.values[index], room.refused[index]};
}

transform_values grid_transform_of(const grid_transform_room &room, const unit_tables &tables,
                                   std::span<const double> scaled, int index) {
  const auto decided = static_cast<std::uint8_t>(8 << index);
  const auto pays = static_cast<std::uint8_t>(32 << index);
  if ((*room.formed & decided) == 0) {
    *room.formed |= grid_transform_pays(room, tables, scaled) ? decided | pays : decided;
  }
  if ((*room.formed & pays) == 0) {
    return {nullptr, nullptr};
  }
  return grid_transform_values_of(room, tables, scaled, index);
}
