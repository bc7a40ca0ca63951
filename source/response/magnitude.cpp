// Magnitude response, sent on outlet 0: |B|/|A| in coefficient form,
// (gain / |P|) * |Z| in zero-pole form, the gain with its sign.
#include "host/sorvane.h"
#include "response/frequency_response.h"
#include "response/frequency_values.h"
#include "response/grid.h"
#include "response/result_list.h"

#include <cstddef>

void sorvane_magnitude_from_values(t_sorvane *x, std::span<const complex_value> numerator_values,
                                   std::span<const complex_value> denominator_values,
                                   std::span<const double> ratio_exponents) {
  const auto n = static_cast<int32_t>(numerator_values.size());
  auto *magnitude = working_array_new<double>(n);
  ovro_atom *atoms = result_list_new(n);
  if (magnitude != nullptr && atoms != nullptr) {
    const auto size = static_cast<std::size_t>(n);
    if (x->zpk_mode == 0) {
      coefficient_magnitude(numerator_values, denominator_values, {magnitude, size});
    } else {
      zero_pole_magnitude(x->gain, numerator_values, denominator_values, ratio_exponents,
                          {magnitude, size});
    }
    result_list_send(x->out_magnitude, atoms, {magnitude, size});
  }
  sysmem_freeptr(atoms);
  sysmem_freeptr(magnitude);
}

void sorvane_magnitude(t_sorvane *x) {
  const int32_t n = sorvane_point_count(x);
  auto *w = working_array_new<double>(n);
  auto *numerator_values = working_array_new<complex_value>(n);
  auto *denominator_values = working_array_new<complex_value>(n);
  auto *ratio_exponents = working_array_new<double>(n);
  if (w != nullptr && numerator_values != nullptr && denominator_values != nullptr &&
      ratio_exponents != nullptr) {
    const auto size = static_cast<std::size_t>(n);
    radian_frequency_grid(n, {w, size});
    if (sorvane_frequency_response(x, {w, size}, {numerator_values, size},
                                   {denominator_values, size}, {ratio_exponents, size})) {
      sorvane_magnitude_from_values(x, {numerator_values, size}, {denominator_values, size},
                                    {ratio_exponents, size});
    }
  }
  sysmem_freeptr(ratio_exponents);
  sysmem_freeptr(denominator_values);
  sysmem_freeptr(numerator_values);
  sysmem_freeptr(w);
}
