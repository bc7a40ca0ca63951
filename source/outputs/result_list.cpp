// Result lists, the point count that every computation uses, and read-only
// views of the instance's coefficient arrays.
#include "outputs/result_list.h"

#include <cstddef>

std::span<const double> stored_values(const double *values, int32_t count) {
  // The count is tested before the cast, since -1 would turn into a huge size_t.
  if (values == nullptr || count <= 0) {
    return {};
  }
  return {values, static_cast<std::size_t>(count)};
}

// Clamps the returned count and leaves numpoints itself unchanged, so arrays and spans must be
// sized from this result.
int32_t sorvane_point_count(const t_sorvane *x) {
  if (x->numpoints < 0) {
    return 0;
  }
  return x->numpoints > sorvane_max_points ? sorvane_max_points : x->numpoints;
}

ovro_atom *result_list_new(int32_t n) { return working_array_new<ovro_atom>(n); }

void result_list_send(ovro_outlet *outlet, ovro_atom *atoms, std::span<const double> values) {
  // Atoms are overwritten from the front, so one array can serve several lists in turn.
  for (std::size_t i = 0; i < values.size(); ++i) {
    atom_setfloat(&atoms[i], values[i]);
  }
  // The count goes out as a short, so values must not exceed 32767 elements.
  outlet_list(outlet, common_symbol_table->s_list, static_cast<short>(values.size()), atoms);
}

std::span<const double> sorvane_numerator(const t_sorvane *x) {
  return stored_values(x->numerator, x->numerator_count);
}

std::span<const double> sorvane_denominator(const t_sorvane *x) {
  return stored_values(x->denominator, x->denominator_count);
}
