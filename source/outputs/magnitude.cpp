// Magnitude response, sent on outlet 0: the magnitudes that the frequency
// group formed, |B|/|A| in coefficient form, (gain / |P|) * |Z| in
// zero-pole form, the gain with its sign.
#include "box/sorvane.h"
#include "outputs/frequency_response.h"
#include "outputs/result_list.h"

#include <cstddef>

void sorvane_magnitude_send(t_sorvane *x, std::size_t size, const magnitude_storage &storage) {
  result_list_send(x->out_magnitude, storage.atoms, {storage.magnitude, size});
}
