// Magnitude response, sent on outlet 0: |B|/|A| in coefficient form,
// (gain / |P|) * |Z| in zero-pole form, the gain with its sign.
#include "host/sorvane.h"
#include "response/frequency_response.h"
#include "response/magnitude_values.h"
#include "response/result_list.h"

#include <cstddef>

void sorvane_magnitude_from_values(t_sorvane *x, const frequency_values &values) {
  const auto n = static_cast<int32_t>(values.numerator.size());
  auto *magnitude = working_array_new<double>(n);
  ovro_atom *atoms = result_list_new(n);
  if (magnitude != nullptr && atoms != nullptr) {
    const auto size = static_cast<std::size_t>(n);
    if (x->zpk_mode == 0) {
      coefficient_magnitude(values.numerator, values.denominator, values.exponent,
                            {magnitude, size});
    } else {
      zero_pole_magnitude(x->gain, values.numerator, values.denominator, values.point_exponents,
                          {magnitude, size});
    }
    result_list_send(x->out_magnitude, atoms, {magnitude, size});
  }
  sysmem_freeptr(atoms);
  sysmem_freeptr(magnitude);
}
