// Selects the evaluation by zpk_mode. In zero-pole form the counts give
// n - 1 poles; only the zeroes that the last dictionary stored are used, so
// that nothing reads past the zero array.
#include "response/frequency_response.h"

#include "response/grid_evaluation.h"
#include "response/result_list.h"
#include "response/root_products.h"

#include <algorithm>
#include <cstddef>

namespace {

std::span<const double> root_view(const double *roots, int32_t value_count) {
  if (roots == nullptr || value_count <= 0) {
    return {};
  }
  return {roots, static_cast<std::size_t>(value_count)};
}

} // namespace

bool sorvane_frequency_response(const t_sorvane *x, std::span<const double> w,
                                std::span<complex_value> numerator_values,
                                std::span<complex_value> denominator_values,
                                std::span<double> ratio_exponents) {
  const auto n = static_cast<int32_t>(w.size());
  const std::size_t size =
      x->zpk_mode == 0 ? grid_evaluation_workspace_size(n) : zero_pole_workspace_size(n);
  auto *workspace = working_array_new<double>(static_cast<int32_t>(size));
  if (workspace == nullptr) {
    return false;
  }
  if (x->zpk_mode == 0) {
    grid_evaluate_filter(sorvane_numerator(x), sorvane_denominator(x), {workspace, size},
                         numerator_values, denominator_values);
  } else {
    const int32_t pole_count = std::max(x->numerator_count - 1, 0);
    const int32_t zero_count = std::min(pole_count, x->zero_value_count / 2);
    grid_zero_pole_products(
        root_view(x->zeroes, 2 * zero_count), static_cast<std::size_t>(zero_count),
        root_view(x->poles, 2 * pole_count), static_cast<std::size_t>(pole_count),
        {workspace, size}, numerator_values, denominator_values, ratio_exponents);
  }
  sysmem_freeptr(workspace);
  return true;
}
