// Magnitude response, sent on outlet 0: |B|/|A| in coefficient form,
// (gain / |P|) * |Z| in zero-pole form, the gain with its sign.
#include "box/sorvane.h"
#include "outputs/frequency_response.h"
#include "outputs/result_list.h"
#include "response/magnitude_values.h"

#include <cstddef>

void sorvane_magnitude_from_values(t_sorvane *x, const frequency_values &values,
                                   const magnitude_storage &storage) {
  const std::span<double> magnitude{storage.magnitude, values.numerator.size()};
  if (x->zpk_mode == 0) {
    coefficient_magnitude(values.numerator, values.denominator, values.exponent, magnitude);
  } else {
    zero_pole_magnitude(x->gain, values.numerator, values.denominator, values.point_exponents,
                        magnitude);
  }
  sorvane_magnitude_send(x, magnitude.size(), storage);
}

void sorvane_magnitude_send(t_sorvane *x, std::size_t size, const magnitude_storage &storage) {
  result_list_send(x->out_magnitude, storage.atoms, {storage.magnitude, size});
}
