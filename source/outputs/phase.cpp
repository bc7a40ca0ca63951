// Phase response (outlet 1), phase delay (outlet 2) and group delay
// (outlet 3) from one array of phase values: raw phase (or the angles
// formed with the magnitude), whole-turn pass, half-turn pass, group
// delay, then the three lists, group delay first.
#include "box/sorvane.h"
#include "outputs/frequency_response.h"
#include "outputs/result_list.h"
#include "response/phase_angles.h"
#include "response/unwrap.h"

#include <cstddef>

void sorvane_phase_from_values(t_sorvane *x, std::span<const double> w,
                               const frequency_values &values, const phase_storage &storage) {
  phase_angles(values.numerator, values.denominator, {storage.phi, values.numerator.size()});
  sorvane_phase_from_angles(x, w, values.numerator.size(), storage);
}

void sorvane_phase_from_angles(t_sorvane *x, std::span<const double> w, std::size_t size,
                               const phase_storage &storage) {
  const std::span<const double> phi{storage.phi, size};
  const std::span<double> half_turns{storage.half_turns, size};
  const std::span<double> delay{storage.group_delay, size};
  const std::span<double> phase_delay{storage.phase_delay, size};
  const std::span<double> phase_response{storage.phase_response, size};
  unwrap_whole_turns(phi, half_turns, phase_response);
  unwrap_half_turns(phi, half_turns, w, phase_delay);
  group_delay(phi, half_turns, w, delay);
  result_list_send(x->out_group_delay, storage.group_delay_atoms, delay);
  result_list_send(x->out_phase_delay, storage.phase_delay_atoms, phase_delay);
  result_list_send(x->out_phase, storage.phase_atoms, phase_response);
}
