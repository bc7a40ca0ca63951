// The computations of one filter message, in their fixed order, with
// the work that two of them have in common done once: the step and the
// impulse recursions run side by side, and the phase group and the
// magnitude use one evaluation of the filter on the grid
// (frequency_response.cpp), each pair in one block of working storage.
// Each group still sends all of its lists or none: when shared storage
// cannot be had, the first group of the pair is dropped and the second runs
// on its own.
#include "box/sorvane.h"
#include "outputs/frequency_response.h"
#include "outputs/result_list.h"
#include "response/time_recursion.h"

#include <cstddef>

namespace {

void time_outputs_together(t_sorvane *x) {
  const int32_t n = sorvane_point_count(x);
  const auto size = static_cast<std::size_t>(n);
  working_layout layout;
  const int64_t step_at = working_layout_add<double>(layout, n);
  const int64_t impulse_at = working_layout_add<double>(layout, n);
  const int64_t atoms_at = working_layout_add<ovro_atom>(layout, 2 * int64_t{n});
  std::byte *block = working_block_new(layout);
  if (block == nullptr) {
    sorvane_impulse(x);
    return;
  }
  const std::span<double> step{working_block_part<double>(block, step_at), size};
  const std::span<double> impulse{working_block_part<double>(block, impulse_at), size};
  auto *atoms = working_block_part<ovro_atom>(block, atoms_at);
  step_and_impulse_responses(sorvane_numerator(x), sorvane_denominator(x), step, impulse);
  result_list_send(x->out_step, atoms, step);
  result_list_send(x->out_impulse, atoms + size, impulse);
  sysmem_freeptr(block);
}

} // namespace

void sorvane_compute(t_sorvane *x, bool step, bool impulse, bool phase, bool magnitude) {
  if (step && impulse) {
    time_outputs_together(x);
  } else if (step) {
    sorvane_step(x);
  } else if (impulse) {
    sorvane_impulse(x);
  }
  sorvane_frequency_group(x, phase, magnitude);
}
