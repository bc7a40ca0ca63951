// Phase response (outlet 1), phase delay (outlet 2) and group delay
// (outlet 3) from one array of raw phase values: the one unwrapping sweep,
// then the three lists, group delay first, each sent from the same atoms.
#include "box/sorvane.h"
#include "outputs/frequency_response.h"
#include "outputs/result_list.h"
#include "response/unwrap.h"

#include <cstddef>

void sorvane_phase_from_angles(t_sorvane *x, std::span<const double> w, std::size_t size,
                               const phase_storage &storage) {
  const std::span<const double> phi{storage.phi, size};
  const std::span<double> delay{storage.group_delay, size};
  const std::span<double> phase_delay{storage.phase_delay, size};
  const std::span<double> phase_response{storage.phase_response, size};
  unwrap_phase_group(phi, w, phase_response, phase_delay, delay);
  result_list_send(x->out_group_delay, storage.atoms, delay);
  result_list_send(x->out_phase_delay, storage.atoms, phase_delay);
  result_list_send(x->out_phase, storage.atoms, phase_response);
}
