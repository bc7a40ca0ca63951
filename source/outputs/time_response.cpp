// Impulse response (outlet 4) and step response (outlet 5): the difference
// equation of the coefficient arrays, a[0] taken as 1, run from rest on a
// unit impulse or a unit step.
#include "box/sorvane.h"
#include "outputs/result_list.h"
#include "response/time_recursion.h"

#include <cstddef>

namespace {

void send_time_response(t_sorvane *x, ovro_outlet *outlet,
                        void (*response)(std::span<const double>, std::span<const double>,
                                         std::span<double>)) {
  const int32_t n = sorvane_point_count(x);
  auto *out = working_array_new<double>(n);
  ovro_atom *atoms = result_list_new(n);
  if (out != nullptr && atoms != nullptr) {
    const auto size = static_cast<std::size_t>(n);
    response(sorvane_numerator(x), sorvane_denominator(x), {out, size});
    result_list_send(outlet, atoms, {out, size});
  }
  sysmem_freeptr(atoms);
  sysmem_freeptr(out);
}

} // namespace

void sorvane_impulse(t_sorvane *x) { send_time_response(x, x->out_impulse, impulse_response); }

void sorvane_step(t_sorvane *x) { send_time_response(x, x->out_step, step_response); }
