// The zero-pole-gain record: construction from interleaved root values,
// release, and expansion into coefficient arrays on the host allocator.
#include "zpk/zpk_filter.h"

#include <cstddef>
#include <new>

namespace {

// Builds a filter record from flat arrays of doubles and later multiplies its roots out into real
// coefficient arrays. zpk_new pairs the values into complex roots through append_roots;
// zpk_to_coefficients gives each root set to poly_from_roots and copies the real parts out through
// real_parts_to_host. The record comes from plain new and goes back through zpk_free, while the
// coefficient arrays belong to the host allocator. Running out of memory shows as null results, as
// std::bad_alloc is caught here.
void append_roots(std::vector<complex_value> &roots, const double *values, int32_t value_count) {
  if (value_count <= 1 || values == nullptr) {
    return;
  }
  const auto pairs = static_cast<std::size_t>(value_count / 2);
  roots.reserve(pairs);
  for (std::size_t k = 0; k < pairs; ++k) {
    roots.push_back(complex_value{values[2 * k], values[2 * k + 1]});
  }
}

// The real parts of the expanded coefficients, each times the factor, in a
// new host array; null when the host allocator fails.
double *real_parts_to_host(const std::vector<complex_value> &coefficients, double factor) {
  auto *values = static_cast<double *>(
      sysmem_newptr(static_cast<int64_t>(coefficients.size() * sizeof(double))));
  if (values == nullptr) {
    return nullptr;
  }
  for (std::size_t i = 0; i < coefficients.size(); ++i) {
    values[i] = coefficients[i].re * factor;
  }
  return values;
}

} // namespace

zpk_filter *zpk_new(const double *zero_values, int32_t zero_value_count, const double *pole_values,
                    int32_t pole_value_count, double gain) {
  auto *record = new (std::nothrow) zpk_filter{};
  if (record == nullptr) {
    return nullptr;
  }
  try {
    append_roots(record->zeroes, zero_values, zero_value_count);
    append_roots(record->poles, pole_values, pole_value_count);
  } catch (const std::bad_alloc &) {
    // The zeroes may already be stored when the poles fail; deleting the record releases both
    // vectors.
    delete record;
    return nullptr;
  }
  record->gain = gain;
  return record;
}

void zpk_free(zpk_filter *record) { delete record; }

void zpk_to_coefficients(const zpk_filter *record, ovro_symbol *, double **numerator,
                         int32_t *numerator_count, double **denominator,
                         int32_t *denominator_count) {
  *numerator = nullptr;
  *denominator = nullptr;
  *numerator_count = 0;
  *denominator_count = 0;
  if (record == nullptr) {
    return;
  }
  std::vector<complex_value> cz;
  std::vector<complex_value> cp;
  try {
    poly_from_roots(record->zeroes, cz);
    poly_from_roots(record->poles, cp);
  } catch (const std::bad_alloc &) {
    return;
  }
  // The gain scales the numerator alone: zeroes 1 and 2 with gain 3 expand to 1, -3, 2 and give 3,
  // -9, 6.
  double *b = real_parts_to_host(cz, record->gain);
  double *a = real_parts_to_host(cp, 1.0);
  // One of the two may have succeeded, so both are released and the caller gets either two arrays
  // or none.
  if (b == nullptr || a == nullptr) {
    sysmem_freeptr(b);
    sysmem_freeptr(a);
    return;
  }
  *numerator = b;
  *denominator = a;
  *numerator_count = static_cast<int32_t>(cz.size());
  *denominator_count = static_cast<int32_t>(cp.size());
}
