// Micro-benchmarks of the two ways the grid evaluation redoes the points
// that the plain stage does not vouch for, on the test filter's denominator
// and the points its plain bound sends on: the shifted-basis stage (its
// re-expansion included), and the double-double units and Horner pass that
// those points would otherwise take.
#include "input/test_filter.h"
#include "response/grid_evaluation.h"
#include "response/grid_kernels.h"
#include "response/shifted_basis.h"
#include "response/unit_values.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The scaled denominator, the plain units of a grid of n points, its unit
// tables, and the points that the plain stage sends on.
struct redo_input {
  std::vector<double> coefficients;
  // The memory handed to unit_tables_build for tables; it must stay alive and keep its size while
  // tables is in use.
  std::vector<double> storage;
  unit_tables tables;
  std::vector<double> unit_re;
  std::vector<double> unit_im;
  // Grid indices in ascending order, all below n.
  std::vector<int32_t> points;
};

redo_input redo_input_for(int32_t n) {
  redo_input in;
  in.coefficients.assign(denominator_double.begin(), denominator_double.end());
  // Scales by a power of two so that the largest magnitude falls in [1, 2), which leaves the
  // significant digits alone. A largest coefficient of 6.5 has ilogb 2 and becomes 6.5 / 4 =
  // 1.625.
  const int exponent =
      std::ilogb(*std::max_element(in.coefficients.begin(), in.coefficients.end(),
                                   [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
  for (double &c : in.coefficients) {
    c = std::ldexp(c, -exponent);
  }
  in.storage.resize(unit_tables_size(n));
  in.tables = unit_tables_build(n, in.storage);
  // The kernel below runs over the padded count, so every array it reads or writes has that
  // length, not n.
  const auto padded = static_cast<std::size_t>(grid_kernel_padded(n));
  in.unit_re.resize(padded);
  in.unit_im.resize(padded);
  // The last block is cut to the n - first points that remain.
  for (int32_t first = 0; first < n; first += plain_units_block) {
    plain_units_of_range(in.tables, first, std::min(plain_units_block, n - first),
                         in.unit_re.data() + first, in.unit_im.data() + first);
  }
  std::vector<complex_value> values(padded);
  std::vector<double> running(padded);
  std::vector<std::uint8_t> marks(padded);
  // Run only for its marks; the values and running results are dropped.
  grid_kernels_chosen().plain_horner(
      in.coefficients.data(), static_cast<int32_t>(in.coefficients.size()), in.unit_re.data(),
      in.unit_im.data(), static_cast<int32_t>(padded), values.data(), running.data(), marks.data(),
      1);
  // Stops at n rather than padded, so a mark on a padding entry never becomes a point.
  for (int32_t i = 0; i < n; ++i) {
    if (marks[static_cast<std::size_t>(i)] != 0) {
      in.points.push_back(i);
    }
  }
  return in;
}

void shifted_basis_redo(benchmark::State &state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const redo_input in = redo_input_for(n);
  std::vector<std::uint8_t> redo_for(static_cast<std::size_t>(n));
  std::vector<complex_value> values(static_cast<std::size_t>(n));
  std::vector<double> scratch(shifted_basis_scratch_size(in.coefficients.size()));
  for (auto _ : state) {
    // Set again on every pass, so that each one starts with all the points marked whatever the
    // stage did to the marks before. This small loop is part of the measured time.
    for (const int32_t i : in.points) {
      redo_for[static_cast<std::size_t>(i)] = 1;
    }
    shifted_basis_stage(in.coefficients, in.unit_re.data(), in.unit_im.data(), scratch,
                        redo_for.data(), 1, values);
    benchmark::DoNotOptimize(values.data());
  }
  // The time is for the whole set of points; divide by this count for the cost of one.
  state.counters["points"] = static_cast<double>(in.points.size());
}

void double_double_redo(benchmark::State &state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const redo_input in = redo_input_for(n);
  const auto count = static_cast<int32_t>(in.points.size());
  const int32_t padded = grid_kernel_padded(count);
  std::vector<int32_t> points = in.points;
  // Fills the padding by repeating the last point, so that the extra entries are valid grid
  // indices too. This relies on the plain stage having sent on at least one point.
  points.resize(static_cast<std::size_t>(padded), in.points.back());
  std::vector<double> parts(4 * static_cast<std::size_t>(padded));
  // One buffer cut into four runs of padded doubles: with padded at 16 they would start at 0, 16,
  // 32 and 48 of 64.
  const unit_value_parts units{parts.data(), parts.data() + padded, parts.data() + 2 * padded,
                               parts.data() + 3 * padded};
  // The identity order: entry j of points keeps place j.
  std::vector<int32_t> slots(static_cast<std::size_t>(padded));
  for (int32_t j = 0; j < padded; ++j) {
    slots[static_cast<std::size_t>(j)] = j;
  }
  std::vector<double> re(static_cast<std::size_t>(padded)), im(static_cast<std::size_t>(padded));
  const grid_kernels &kernels = grid_kernels_chosen();
  for (auto _ : state) {
    unit_values_at(in.tables, points, units);
    kernels.dd_horner(in.coefficients.data(), static_cast<int32_t>(in.coefficients.size()), units,
                      slots.data(), padded, re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
  // The count before padding, so it matches the counter of shifted_basis_redo for the same n.
  state.counters["points"] = static_cast<double>(count);
}

} // namespace

// The argument is the grid size n, not the number of points redone, which the points counter
// reports. Both benchmarks take the same sizes and so redo the same points.
BENCHMARK(shifted_basis_redo)->Arg(512)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(double_double_redo)->Arg(512)->Arg(32767)->Unit(benchmark::kMicrosecond);
