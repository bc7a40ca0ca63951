// Phase response (outlet 1), phase delay (outlet 2) and group delay
// (outlet 3) from one array of phase values: raw phase, whole-turn pass,
// half-turn pass, group delay, then the three lists, group delay first.
#include "host/sorvane.h"
#include "response/frequency_response.h"
#include "response/phase_angles.h"
#include "response/result_list.h"
#include "response/unwrap.h"

#include <cstddef>

// Nothing is reported to the caller: if one of the seven allocations fails, no outlet gets a list.
void sorvane_phase_from_values(t_sorvane *x, std::span<const double> w,
                               const frequency_values &values) {
  // The numerator's length sizes all the arrays, so the denominator must hold at least as many
  // values, as phase_angles reads both up to the length of phi.
  const auto n = static_cast<int32_t>(values.numerator.size());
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
    // Must come first, since phi is the input of the three passes below, which write their results
    // to arrays of their own.
    phase_angles(values.numerator, values.denominator, {phi, size});
    unwrap_whole_turns({phi, size}, {phase_response, size});
    unwrap_half_turns({phi, size}, w, {phase_delay, size});
    group_delay({phi, size}, w, {delay, size});
    // Sending starts once all three results are formed, and goes from the highest outlet down, the
    // right-to-left order usual in Max.
    result_list_send(x->out_group_delay, group_delay_atoms, {delay, size});
    result_list_send(x->out_phase_delay, phase_delay_atoms, {phase_delay, size});
    result_list_send(x->out_phase, phase_atoms, {phase_response, size});
  }
  // Reached on both paths, so after a partial allocation failure some of these pointers are null.
  sysmem_freeptr(group_delay_atoms);
  sysmem_freeptr(phase_delay_atoms);
  sysmem_freeptr(phase_atoms);
  sysmem_freeptr(delay);
  sysmem_freeptr(phase_delay);
  sysmem_freeptr(phase_response);
  sysmem_freeptr(phi);
}
