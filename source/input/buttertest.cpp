// The built-in order-20 Butterworth lowpass test filter, loaded once with
// double-precision and once with single-precision coefficients.
#include "box/sorvane.h"
#include "input/test_filter.h"

#include <array>
#include <cstddef>

namespace {

// Stores the filter in coefficient form, each value widened exactly to
// double, and sends all six lists.
template <typename Value>
void load_test_filter(t_sorvane *x, const std::array<Value, test_filter_size> &numerator,
                      const std::array<Value, test_filter_size> &denominator) {
  constexpr auto count = static_cast<int32_t>(test_filter_size);
  sorvane_resize_coefficients(x, count, count);
  x->zpk_mode = 0;
  if (x->numerator == nullptr || x->denominator == nullptr) {
    return;
  }
  for (std::size_t k = 0; k < test_filter_size; ++k) {
    x->numerator[k] = static_cast<double>(numerator[k]);
    x->denominator[k] = static_cast<double>(denominator[k]);
  }
  sorvane_compute(x, true, true, true, true);
}

} // namespace

void sorvane_buttertest_double(t_sorvane *x) {
  load_test_filter(x, numerator_double, denominator_double);
}

void sorvane_buttertest_float(t_sorvane *x) {
  load_test_filter(x, numerator_float, denominator_float);
}
