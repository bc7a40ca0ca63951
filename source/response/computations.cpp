// The computations of one filter message, in their fixed order, with
// the work that two of them have in common done once: the step and the
// impulse recursions run side by side, and the phase group and the
// magnitude use one evaluation of the filter on the grid. Each group still
// sends all of its lists or none: when shared storage cannot be had, the
// first group of the pair is dropped and the second runs on its own.
#include "host/sorvane.h"
#include "response/frequency_response.h"
#include "response/grid.h"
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

void frequency_outputs_together(t_sorvane *x) {
  const int32_t n = sorvane_point_count(x);
  const auto size = static_cast<std::size_t>(n);
  // One radian frequency more than the grid: pi, half the sample rate.
  auto *w = working_array_new<double>(n + 1);
  auto *numerator_values = working_array_new<complex_value>(n);
  auto *denominator_values = working_array_new<complex_value>(n);
  auto *ratio_exponents = working_array_new<double>(n);
  bool evaluated = false;
  if (w != nullptr && numerator_values != nullptr && denominator_values != nullptr &&
      ratio_exponents != nullptr) {
    radian_frequency_grid(n, {w, size + 1});
    evaluated = sorvane_frequency_response(x, {w, size}, {numerator_values, size},
                                           {denominator_values, size}, {ratio_exponents, size});
  }
  if (evaluated) {
    sorvane_phase_from_values(x, {w, size + 1}, {numerator_values, size},
                              {denominator_values, size});
    sorvane_magnitude_from_values(x, {numerator_values, size}, {denominator_values, size},
                                  {ratio_exponents, size});
  }
  sysmem_freeptr(ratio_exponents);
  sysmem_freeptr(denominator_values);
  sysmem_freeptr(numerator_values);
  sysmem_freeptr(w);
  if (!evaluated) {
    sorvane_magnitude(x);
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
  if (phase && magnitude) {
    frequency_outputs_together(x);
  } else if (phase) {
    sorvane_phase(x);
  } else if (magnitude) {
    sorvane_magnitude(x);
  }
}
