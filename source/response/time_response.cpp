// Impulse response (outlet 4) and step response (outlet 5): the difference
// equation of the coefficient arrays, a[0] taken as 1, run from rest.
#include "host/sorvane.h"
#include "response/difference_equation.h"
#include "response/result_list.h"

#include <cstddef>

namespace {

void send_time_response(t_sorvane *x, ovro_outlet *outlet, void (*input)(std::span<double>)) {
  const int32_t n = sorvane_point_count(x);
  auto *in = working_array_new<double>(n, true);
  auto *out = working_array_new<double>(n, true);
  ovro_atom *atoms = result_list_new(n);
  if (in != nullptr && out != nullptr && atoms != nullptr) {
    const auto size = static_cast<std::size_t>(n);
    input({in, size});
    difference_equation(sorvane_numerator(x), sorvane_denominator(x), {in, size}, {out, size});
    result_list_send(outlet, atoms, {out, size});
  }
  sysmem_freeptr(atoms);
  sysmem_freeptr(out);
  sysmem_freeptr(in);
}

} // namespace

void sorvane_impulse(t_sorvane *x) { send_time_response(x, x->out_impulse, unit_impulse); }

void sorvane_step(t_sorvane *x) { send_time_response(x, x->out_step, unit_step); }
