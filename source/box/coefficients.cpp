// Storage of the coefficient arrays: the only ways in which they are
// emptied and re-sized, always both together, and the root counts of the
// zero-pole form that their size follows.
#include "box/sorvane.h"

#include <algorithm>

namespace {

double *coefficient_array_new(int32_t count) {
  const int64_t size =
      static_cast<int64_t>(count < 0 ? 0 : count) * static_cast<int64_t>(sizeof(double));
  return static_cast<double *>(sysmem_newptr(size));
}

} // namespace

void sorvane_clear_coefficients(t_sorvane *x) {
  if (x->numerator != nullptr) {
    sysmem_freeptr(x->numerator);
  }
  if (x->denominator != nullptr) {
    sysmem_freeptr(x->denominator);
  }
  x->numerator = nullptr;
  x->denominator = nullptr;
  x->numerator_count = 0;
  x->denominator_count = 0;
}

void sorvane_resize_coefficients(t_sorvane *x, int32_t nb, int32_t na) {
  if (x->numerator_count != nb || x->denominator_count != na) {
    sorvane_clear_coefficients(x);
  }
  if (x->numerator == nullptr) {
    x->numerator = coefficient_array_new(nb);
  }
  if (x->denominator == nullptr) {
    x->denominator = coefficient_array_new(na);
  }
  if (x->numerator == nullptr || x->denominator == nullptr) {
    // Half a filter is no filter: leave the instance with none.
    sorvane_clear_coefficients(x);
    return;
  }
  x->numerator_count = nb;
  x->denominator_count = na;
}

int32_t sorvane_zero_pole_size(int32_t pole_values) { return pole_values / 2 + 1; }

// In zero-pole form both arrays hold n values, n - 1 of them for the poles.
int32_t sorvane_pole_count(const t_sorvane *x) { return std::max(x->denominator_count - 1, 0); }

int32_t sorvane_zero_count(const t_sorvane *x) {
  return std::min(sorvane_pole_count(x), x->zero_value_count / 2);
}
