// Phase response (outlet 1), phase delay (outlet 2) and group delay
// (outlet 3) from one array of phase values: raw phase, whole-turn pass,
// half-turn pass, group delay, then the three lists, group delay first.
#include "host/sorvane.h"
#include "response/frequency_response.h"
#include "response/grid.h"
#include "response/phase_angles.h"
#include "response/result_list.h"
#include "response/unwrap.h"

#include <cstddef>

void sorvane_phase_from_values(t_sorvane *x, std::span<const double> w,
                               std::span<const complex_value> numerator_values,
                               std::span<const complex_value> denominator_values) {
  const auto n = static_cast<int32_t>(numerator_values.size());
  auto *phi = working_array_new<double>(n);
  auto *phase_response = working_array_new<double>(n);
  auto *phase_delay = working_array_new<double>(n);
  auto *delay = working_array_new<double>(n);
  ovro_atom *phase_atoms = result_list_new(n);
  ovro_atom *phase_delay_atoms = result_list_new(n);
  ovro_atom *group_delay_atoms = result_list_new(n);
  if (phi != nullptr && phase_response != nullptr && phase_delay != nullptr && delay != nullptr &&
      phase_atoms != nullptr && phase_delay_atoms != nullptr && group_delay_atoms != nullptr) {
    const auto size = static_cast<std::size_t>(n);
    phase_angles(numerator_values, denominator_values, {phi, size});
    unwrap_whole_turns({phi, size}, {phase_response, size});
    unwrap_half_turns({phi, size}, w, {phase_delay, size});
    group_delay({phi, size}, w, {delay, size});
    result_list_send(x->out_group_delay, group_delay_atoms, {delay, size});
    result_list_send(x->out_phase_delay, phase_delay_atoms, {phase_delay, size});
    result_list_send(x->out_phase, phase_atoms, {phase_response, size});
  }
  sysmem_freeptr(group_delay_atoms);
  sysmem_freeptr(phase_delay_atoms);
  sysmem_freeptr(phase_atoms);
  sysmem_freeptr(delay);
  sysmem_freeptr(phase_delay);
  sysmem_freeptr(phase_response);
  sysmem_freeptr(phi);
}

void sorvane_phase(t_sorvane *x) {
  const int32_t n = sorvane_point_count(x);
  // One radian frequency more than the grid: pi, half the sample rate.
  auto *w = working_array_new<double>(n + 1);
  auto *numerator_values = working_array_new<complex_value>(n);
  auto *denominator_values = working_array_new<complex_value>(n);
  auto *ratio_exponents = working_array_new<double>(n);
  if (w != nullptr && numerator_values != nullptr && denominator_values != nullptr &&
      ratio_exponents != nullptr) {
    const auto size = static_cast<std::size_t>(n);
    radian_frequency_grid(n, {w, size + 1});
    if (sorvane_frequency_response(x, {w, size}, {numerator_values, size},
                                   {denominator_values, size}, {ratio_exponents, size})) {
      sorvane_phase_from_values(x, {w, size + 1}, {numerator_values, size},
                                {denominator_values, size});
    }
  }
  sysmem_freeptr(ratio_exponents);
  sysmem_freeptr(denominator_values);
  sysmem_freeptr(numerator_values);
  sysmem_freeptr(w);
}
