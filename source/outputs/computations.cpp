// The computations of one filter message, in their fixed order, with
// the work that two of them have in common done once: the step and the
// impulse recursions run side by side, and the phase group and the
// magnitude use one evaluation of the filter on the grid
// (frequency_response.cpp), each pair from the same working arrays.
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
  // Each array a request of its own, at most N atoms; the two lists are
  // sent from the same atoms, one after the other.
  auto *step = working_array_new<double>(n);
  auto *impulse = working_array_new<double>(n);
  ovro_atom *atoms = result_list_new(n);
  const bool taken = step != nullptr && impulse != nullptr && atoms != nullptr;
  if (taken) {
    step_and_impulse_responses(sorvane_numerator(x), sorvane_denominator(x), {step, size},
                               {impulse, size});
    result_list_send(x->out_step, atoms, {step, size});
    result_list_send(x->out_impulse, atoms, {impulse, size});
  }
  sysmem_freeptr(atoms);
  sysmem_freeptr(impulse);
  sysmem_freeptr(step);
  if (!taken) {
    sorvane_impulse(x);
  }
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
