// Selects the evaluation by zpk_mode, and runs the frequency group. In
// zero-pole form the counts give n - 1 poles; only the zeroes that the last
// dictionary stored are used, so that nothing reads past the zero array.
#include "response/frequency_response.h"

#include "response/grid.h"
#include "response/grid_evaluation.h"
#include "response/result_list.h"
#include "response/root_products.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// value_count counts doubles, two for each root. A null array or a count of 0 or less becomes an
// empty span, so no span is formed over a null pointer with a length.
std::span<const double> root_view(const double *roots, int32_t value_count) {
  if (roots == nullptr || value_count <= 0) {
    return {};
  }
  return {roots, static_cast<std::size_t>(value_count)};
}

bool coefficient_response(const t_sorvane *x, frequency_values &values) {
  const std::span<const double> b = sorvane_numerator(x);
  const std::span<const double> a = sorvane_denominator(x);
  // The size is in bytes and allows for the longer of the two arrays, since both polynomials are
  // evaluated in the same workspace.
  const std::size_t size = grid_evaluation_workspace_size(
      static_cast<int32_t>(values.numerator.size()), std::max(b.size(), a.size()));
  // The allocation takes an int32_t count, so a larger size is refused here, before the cast could
  // change it.
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return false;
  }
  auto *workspace = working_array_new<std::byte>(static_cast<int32_t>(size));
  if (workspace == nullptr) {
    return false;
  }
  const grid_filter_exponents e =
      grid_evaluate_filter(b, a, {workspace, size}, values.numerator, values.denominator);
  // Each polynomial was scaled by its own power of two, so numerator over denominator must still
  // be multiplied by 2^exponent. Largest coefficients of 8 and 1 give exponents 3 and 0, hence 3.
  values.exponent = e.numerator - e.denominator;
  sysmem_freeptr(workspace);
  return true;
}

bool zero_pole_response(const t_sorvane *x, frequency_values &values) {
  // A numerator_count of 0 would give -1 poles, so it is held at 0. zero_value_count counts
  // doubles: numerator_count 5 with 6 stored values gives 4 poles and min(4, 3) = 3 zeroes.
  const int32_t pole_count = std::max(x->numerator_count - 1, 0);
  const int32_t zero_count = std::min(pole_count, x->zero_value_count / 2);
  const std::size_t size = zero_pole_workspace_size(static_cast<int32_t>(values.numerator.size()));
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return false;
  }
  auto *workspace = working_array_new<double>(static_cast<int32_t>(size));
  if (workspace == nullptr) {
    return false;
  }
  grid_zero_pole_products(root_view(x->zeroes, 2 * zero_count),
                          static_cast<std::size_t>(zero_count), root_view(x->poles, 2 * pole_count),
                          static_cast<std::size_t>(pole_count), {workspace, size}, values.numerator,
                          values.denominator, values.point_exponents);
  sysmem_freeptr(workspace);
  return true;
}

} // namespace

bool sorvane_frequency_response(const t_sorvane *x, frequency_values &values) {
  // Only the coefficient form sets this common exponent; the zero-pole form reports one exponent
  // per point instead, so the 0 must stand for it.
  values.exponent = 0;
  if (x->zpk_mode == 0) {
    return coefficient_response(x, values);
  }
  return zero_pole_response(x, values);
}

void sorvane_frequency_group(t_sorvane *x, bool phase, bool magnitude) {
  if (!phase && !magnitude) {
    return;
  }
  const int32_t n = sorvane_point_count(x);
  const auto size = static_cast<std::size_t>(n);
  // One radian frequency more than the grid: pi, half the sample rate.
  auto *w = working_array_new<double>(n + 1);
  auto *numerator_values = working_array_new<complex_value>(n);
  auto *denominator_values = working_array_new<complex_value>(n);
  auto *point_exponents = working_array_new<double>(n);
  frequency_values values{
      {numerator_values, size}, {denominator_values, size}, 0, {point_exponents, size}};
  bool evaluated = false;
  // The four arrays are checked together, so a single failed allocation skips the evaluation and
  // still reaches the release of the others below.
  if (w != nullptr && numerator_values != nullptr && denominator_values != nullptr &&
      point_exponents != nullptr) {
    radian_frequency_grid(n, {w, size + 1});
    evaluated = sorvane_frequency_response(x, values);
  }
  // Phase goes before magnitude so that the outlets fire from right to left, 3 down to 0, as is
  // usual in Max.
  if (evaluated && phase) {
    sorvane_phase_from_values(x, {w, size + 1}, values);
  }
  if (evaluated && magnitude) {
    sorvane_magnitude_from_values(x, values);
  }
  sysmem_freeptr(point_exponents);
  sysmem_freeptr(denominator_values);
  sysmem_freeptr(numerator_values);
  sysmem_freeptr(w);
  // When both were asked for and the evaluation failed, magnitude alone is tried again, after the
  // arrays above are released. The second call has phase false, so this condition cannot hold
  // there and the recursion goes one level deep at most.
  if (!evaluated && phase && magnitude) {
    sorvane_frequency_group(x, false, true);
  }
}

void sorvane_magnitude(t_sorvane *x) { sorvane_frequency_group(x, false, true); }

void sorvane_phase(t_sorvane *x) { sorvane_frequency_group(x, true, false); }
