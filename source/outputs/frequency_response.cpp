// Selects the evaluation by zpk_mode, and runs the frequency group. In
// zero-pole form the counts give n - 1 poles; only the zeroes that the last
// dictionary stored are used, so that nothing reads past the zero array.
#include "outputs/frequency_response.h"

#include "outputs/result_list.h"
#include "response/grid.h"
#include "response/grid_evaluation.h"
#include "response/magnitude_values.h"
#include "response/root_products.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

bool coefficient_response(const t_sorvane *x, frequency_values &values) {
  const std::span<const double> b = sorvane_numerator(x);
  const std::span<const double> a = sorvane_denominator(x);
  const std::size_t size = grid_evaluation_workspace_size(
      static_cast<int32_t>(values.numerator.size()), std::max(b.size(), a.size()));
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return false;
  }
  auto *workspace = working_array_new<std::byte>(static_cast<int32_t>(size));
  if (workspace == nullptr) {
    return false;
  }
  const grid_filter_exponents e =
      grid_evaluate_filter(b, a, {workspace, size}, values.numerator, values.denominator);
  values.exponent = e.numerator - e.denominator;
  sysmem_freeptr(workspace);
  return true;
}

bool zero_pole_response(const t_sorvane *x, frequency_values &values) {
  const int32_t pole_count = sorvane_pole_count(x);
  const int32_t zero_count = sorvane_zero_count(x);
  const std::size_t size = zero_pole_workspace_size(static_cast<int32_t>(values.numerator.size()));
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return false;
  }
  auto *workspace = working_array_new<double>(static_cast<int32_t>(size));
  if (workspace == nullptr) {
    return false;
  }
  grid_zero_pole_products(
      stored_values(x->zeroes, 2 * zero_count), static_cast<std::size_t>(zero_count),
      stored_values(x->poles, 2 * pole_count), static_cast<std::size_t>(pole_count),
      {workspace, size}, values.numerator, values.denominator, values.point_exponents);
  sysmem_freeptr(workspace);
  return true;
}

} // namespace

bool sorvane_frequency_response(const t_sorvane *x, frequency_values &values) {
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
  // One block for the grid (with pi, half the sample rate, after it), the
  // values, and the arrays and atoms of the computations chosen.
  working_layout layout;
  const int64_t w_at = working_layout_add<double>(layout, n + 1);
  const int64_t numerator_at = working_layout_add<complex_value>(layout, n);
  const int64_t denominator_at = working_layout_add<complex_value>(layout, n);
  const int64_t exponents_at = working_layout_add<double>(layout, n);
  const int64_t phase_at = working_layout_add<double>(layout, phase ? 5 * int64_t{n} : 0);
  const int64_t phase_atoms_at = working_layout_add<ovro_atom>(layout, phase ? 3 * int64_t{n} : 0);
  const int64_t magnitude_at = working_layout_add<double>(layout, magnitude ? n : 0);
  const int64_t magnitude_atoms_at = working_layout_add<ovro_atom>(layout, magnitude ? n : 0);
  std::byte *block = working_block_new(layout);
  bool evaluated = false;
  if (block != nullptr) {
    auto *w = working_block_part<double>(block, w_at);
    frequency_values values{{working_block_part<complex_value>(block, numerator_at), size},
                            {working_block_part<complex_value>(block, denominator_at), size},
                            0,
                            {working_block_part<double>(block, exponents_at), size}};
    radian_frequency_grid(n, {w, size + 1});
    evaluated = sorvane_frequency_response(x, values);
    // The room of each computation, formed only for those chosen.
    const auto phase_room = [&] {
      auto *arrays = working_block_part<double>(block, phase_at);
      auto *atoms = working_block_part<ovro_atom>(block, phase_atoms_at);
      return phase_storage{
          arrays, arrays + size, arrays + 2 * size, arrays + 3 * size, arrays + 4 * size,
          atoms,  atoms + size,  atoms + 2 * size};
    };
    const auto magnitude_room = [&] {
      return magnitude_storage{working_block_part<double>(block, magnitude_at),
                               working_block_part<ovro_atom>(block, magnitude_atoms_at)};
    };
    if (evaluated && phase && magnitude && x->zpk_mode == 0) {
      // Both from one pass over the coefficient form's values.
      const phase_storage phase_lists = phase_room();
      const magnitude_storage magnitude_list = magnitude_room();
      coefficient_phase_and_magnitude(values.numerator, values.denominator, values.exponent,
                                      {phase_lists.phi, size}, {magnitude_list.magnitude, size});
      sorvane_phase_from_angles(x, {w, size + 1}, size, phase_lists);
      sorvane_magnitude_send(x, size, magnitude_list);
    } else if (evaluated) {
      if (phase) {
        sorvane_phase_from_values(x, {w, size + 1}, values, phase_room());
      }
      if (magnitude) {
        sorvane_magnitude_from_values(x, values, magnitude_room());
      }
    }
    sysmem_freeptr(block);
  }
  if (!evaluated && phase && magnitude) {
    sorvane_frequency_group(x, false, true);
  }
}

void sorvane_magnitude(t_sorvane *x) { sorvane_frequency_group(x, false, true); }

void sorvane_phase(t_sorvane *x) { sorvane_frequency_group(x, true, false); }
