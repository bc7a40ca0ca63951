// The computations of one filter message, in their fixed order, with
// the work that two of them have in common done once: the step and the
// impulse recursions run side by side, and the phase group and the
// magnitude use one evaluation of the filter on the grid
// (frequency_response.cpp). Each group still sends all of its lists or
// none: when shared storage cannot be had, the first group of the pair is
// dropped and the second runs on its own.
#include "host/sorvane.h"
#include "response/frequency_response.h"
#include "response/result_list.h"
#include "response/time_recursion.h"

#include <cstddef>

namespace {

void time_outputs_together(t_sorvane *x) {
  const int32_t n = sorvane_point_count(x);
  const auto size = static_cast<std::size_t>(n);
  auto *step = working_array_new<double>(n);
  ovro_atom *step_atoms = result_list_new(n);
  auto *impulse = working_array_new<double>(n);
  ovro_atom *impulse_atoms = result_list_new(n);
  const bool step_ready = step != nullptr && step_atoms != nullptr;
  const bool impulse_ready = impulse != nullptr && impulse_atoms != nullptr;
  if (step_ready && impulse_ready) {
    step_and_impulse_responses(sorvane_numerator(x), sorvane_denominator(x), {step, size},
                               {impulse, size});
    result_list_send(x->out_step, step_atoms, {step, size});
    result_list_send(x->out_impulse, impulse_atoms, {impulse, size});
  } else if (step_ready) {
    step_response(sorvane_numerator(x), sorvane_denominator(x), {step, size});
    result_list_send(x->out_step, step_atoms, {step, size});
  } else if (impulse_ready) {
    impulse_response(sorvane_numerator(x), sorvane_denominator(x), {impulse, size});
    result_list_send(x->out_impulse, impulse_atoms, {impulse, size});
  }
  sysmem_freeptr(impulse_atoms);
  sysmem_freeptr(impulse);
  sysmem_freeptr(step_atoms);
  sysmem_freeptr(step);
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
