// The transform stage's room, the sums its bound is formed from, and the
// formation of the grid's roots and of each polynomial's values on first
// use. grid_transform.h holds the error analysis.
#include "response/grid_transform.h"

#include "response/grid_kernels.h"
#include "response/precision.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Doubles of the room: roots (4 N), offsets (N), the double-double and the
// plain transform (4 N, 2 N), two polynomials' values (2 N each).
constexpr std::size_t room_doubles_per_point = 15;
// Bytes after them: two polynomials' verdicts and the prediction's marks
// (N each), and the flags of what is formed.
constexpr std::size_t room_flag_bytes = 8;

// The bound's parts that do not depend on the point.
transform_sums sums_of(std::span<const double> c, int32_t n) {
  double s = 0.0;
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::size_t k = 0; k < c.size(); ++k) {
    const double magnitude = std::fabs(c[k]);
    const auto weight = static_cast<double>(k);
    s += magnitude;
    s1 += weight * magnitude;
    s2 += weight * (weight * magnitude);
  }
  constexpr double margin = 1.0 + 0x1p-30;
  const auto levels = static_cast<double>(std::countr_zero(static_cast<std::uint32_t>(n)));
  constexpr double u = unit_roundoff;
  return {(46.1 * levels + 27.6) * u * u * (s * margin),
          (1.0 + 2.0 * u) * (9.7 * levels + 8.0) * u * (s1 * margin), s2 * margin, s};
}

// The roots and offsets of every point, a run of points at a time.
void form_grid(const grid_transform_room &room, const unit_tables &tables) {
  constexpr int32_t run = 256;
  int32_t points[run];
  const int32_t n = room.grid.n;
  const unit_value_parts &roots = room.grid.roots;
  for (int32_t first = 0; first < n; first += run) {
    const int32_t count = std::min(run, n - first);
    for (int32_t j = 0; j < count; ++j) {
      points[j] = first + j;
    }
    grid_kernels_chosen().grid_roots(
        tables.request, tables.view, points, count,
        {roots.re_hi + first, roots.re_lo + first, roots.im_hi + first, roots.im_lo + first},
        room.grid.offsets + first);
  }
}

} // namespace

bool grid_transform_applies(int32_t n, std::size_t nc) {
  return n >= 16 && std::has_single_bit(static_cast<std::uint32_t>(n)) &&
         nc >= transform_least_coefficients && nc <= 2 * static_cast<std::size_t>(n);
}

std::size_t grid_transform_room_bytes(int32_t n, std::size_t longest) {
  if (!grid_transform_applies(n, std::min(longest, 2 * static_cast<std::size_t>(n)))) {
    return 0;
  }
  const auto points = static_cast<std::size_t>(n);
  return room_doubles_per_point * points * sizeof(double) + 3 * points + room_flag_bytes;
}

grid_transform_room grid_transform_carve(int32_t n, std::span<std::byte> bytes) {
  auto *next = reinterpret_cast<double *>(bytes.data());
  const auto points = static_cast<std::size_t>(n);
  auto take = [&next, points](std::size_t arrays) {
    double *start = next;
    next += arrays * points;
    return start;
  };
  grid_transform_room room{};
  room.grid.n = n;
  room.grid.roots = {take(1), take(1), take(1), take(1)};
  room.grid.offsets = take(1);
  room.scratch.z = {take(1), take(1), take(1), take(1)};
  room.scratch.y_re = take(1);
  room.scratch.y_im = take(1);
  room.values[0] = reinterpret_cast<complex_value *>(take(2));
  room.values[1] = reinterpret_cast<complex_value *>(take(2));
  auto *flags = reinterpret_cast<std::uint8_t *>(next);
  room.refused[0] = flags;
  room.refused[1] = flags + points;
  room.scratch.marks = flags + 2 * points;
  room.formed = flags + 3 * points;
  return room;
}

void grid_transform_clear(const grid_transform_room &room) { *room.formed = 0; }

namespace {

constexpr std::uint8_t grid_formed = 1;

void ensure_grid(const grid_transform_room &room, const unit_tables &tables) {
  if ((*room.formed & grid_formed) == 0) {
    form_grid(room, tables);
    *room.formed |= grid_formed;
  }
}

} // namespace

bool grid_transform_pays(const grid_transform_room &room, const unit_tables &tables,
                         std::span<const double> scaled) {
  ensure_grid(room, tables);
  const auto nc = static_cast<int32_t>(scaled.size());
  const int32_t small = grid_kernels_chosen().transform_prediction(
      scaled.data(), nc, room.grid, sums_of(scaled, room.grid.n).absolute, room.scratch);
  return static_cast<double>(small) * nc >= transform_least_work * room.grid.n;
}

transform_values grid_transform_values_of(const grid_transform_room &room,
                                          const unit_tables &tables, std::span<const double> scaled,
                                          int index) {
  const auto values_formed = static_cast<std::uint8_t>(2 << index);
  ensure_grid(room, tables);
  if ((*room.formed & values_formed) == 0) {
    grid_kernels_chosen().transform_values(scaled.data(), static_cast<int32_t>(scaled.size()),
                                           room.grid, sums_of(scaled, room.grid.n), room.scratch,
                                           room.values[index], room.refused[index]);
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
