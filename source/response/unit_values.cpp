// The unit-values stage: sizing and building the two-level tables, and
// forming the units of listed points through the chosen kernels.
#include "response/unit_values.h"

#include "response/double_double.h"
#include "response/grid_kernels.h"
#include "response/unit_values_kernels.h"

#include <algorithm>
#include <cmath>

namespace {

// How the storage of the tables is laid out: the coarse and the fine
// records, then the m of each entry while the tables are built.
struct table_layout {
  int32_t step;
  int32_t coarse_count;
  std::size_t coarse_records; // padded entry counts
  std::size_t fine_records;
  std::size_t doubles;
};

table_layout layout_for(int32_t n) {
  // Entries m = 0 ... N/2 of the first eighth.
  const int32_t entries = n / 2 + 1;
  auto step = static_cast<int32_t>(std::sqrt(static_cast<double>(entries)));
  while (step * step < entries) {
    ++step;
  }
  table_layout l{};
  l.step = step;
  l.coarse_count = (entries - 1) / step + 1;
  l.coarse_records = static_cast<std::size_t>(grid_kernel_padded(l.coarse_count));
  l.fine_records = static_cast<std::size_t>(grid_kernel_padded(step));
  l.doubles = 5 * (l.coarse_records + l.fine_records);
  return l;
}

double_double<double> reciprocal_of(double n) {
  // 1 - n * hi exactly: the product's remainder, and 1 - fl(n * hi), which
  // is exact as fl(n * hi) lies near 1.
  const double hi = 1.0 / n;
  const double p = n * hi;
  return {hi, ((1.0 - p) - lane_product_remainder(n, hi, p)) / n};
}

unit_table_request request_for(int32_t n) {
  const double nd = static_cast<double>(n);
  const double_double<double> r = reciprocal_of(nd);
  return {n, nd, {r.hi, r.lo}, {0.5 * r.hi, 0.5 * r.lo}};
}

void build_level(const grid_kernels &kernels, const unit_table_request &request, int32_t count,
                 int32_t stride, std::size_t padded, double *m, double *records) {
  for (std::size_t j = 0; j < padded; ++j) {
    const auto entry = std::min(static_cast<int32_t>(j), count - 1);
    m[j] = static_cast<double>(entry * stride);
  }
  // The largest angle of the level, m * pi/(2N), over-estimated with 3.2
  // for pi and a margin for rounding.
  const double largest = 1.01 * (count - 1) * stride * 3.2 * request.half_reciprocal.hi;
  kernels.table_entries(request, m, static_cast<int32_t>(padded), taylor_terms_for(largest),
                        records);
}

} // namespace

std::size_t unit_tables_size(int32_t n) { return n <= 0 ? 0 : layout_for(n).doubles; }

unit_tables unit_tables_build(int32_t n, std::span<double> storage) {
  const table_layout l = layout_for(n);
  const grid_kernels &kernels = grid_kernels_chosen();
  double *coarse = storage.data();
  double *fine = coarse + 4 * l.coarse_records;
  double *m = fine + 4 * l.fine_records;
  const unit_tables tables{request_for(n),
                           {l.step, 1.0 / static_cast<double>(l.step), coarse, fine}};
  build_level(kernels, tables.request, l.coarse_count, l.step, l.coarse_records, m, coarse);
  build_level(kernels, tables.request, l.step, 1, l.fine_records, m, fine);
  return tables;
}

void unit_values_at(const unit_tables &tables, std::span<const int32_t> points,
                    const unit_value_parts &out) {
  grid_kernels_chosen().unit_values(tables.request, tables.view, points.data(),
                                    static_cast<int32_t>(points.size()), out);
}

void plain_units_of_range(const unit_tables &tables, int32_t first, int32_t count, double *re,
                          double *im) {
  int32_t points[plain_units_block];
  const int32_t padded = grid_kernel_padded(count);
  for (int32_t j = 0; j < padded; ++j) {
    points[j] = first + std::min(j, count - 1);
  }
  grid_kernels_chosen().plain_unit_values(tables.request, tables.view, points, padded, re, im);
}

void plain_units_of_grid(const unit_tables &tables, double *re, double *im) {
  const int32_t n = tables.request.n_points;
  const int32_t pairs = grid_kernel_whole((n - 1) / 2);
  grid_kernels_chosen().plain_mirrored_units(tables.request, tables.view, pairs, re, im);
  // Point 0 and the few middle points without a partner in a whole vector.
  const auto rest = [&](int32_t first, int32_t count) {
    double rest_re[plain_units_block];
    double rest_im[plain_units_block];
    plain_units_of_range(tables, first, count, rest_re, rest_im);
    std::copy(rest_re, rest_re + count, re + first);
    std::copy(rest_im, rest_im + count, im + first);
  };
  rest(0, 1);
  if (n - 2 * pairs > 1) {
    rest(pairs + 1, n - 2 * pairs - 1);
  }
}

unit_tables grid_cos_sin(std::span<double> storage, std::span<double> cosines,
                         std::span<double> sines) {
  const auto n = static_cast<int32_t>(cosines.size());
  if (n == 0) {
    return {};
  }
  const unit_tables tables = unit_tables_build(n, storage);
  plain_units_of_grid(tables, cosines.data(), sines.data());
  for (double &sine : sines) {
    sine = -sine;
  }
  return tables;
}

double grid_frequency_offset(int32_t i, int32_t n) {
  const unit_table_request request = request_for(n);
  const auto id = static_cast<double>(i);
  return frequency_offset(id, grid_frequency(id, request), request).hi;
}
