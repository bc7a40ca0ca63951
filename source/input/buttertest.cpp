// The built-in order-20 Butterworth lowpass test filter, loaded once with
// double-precision and once with single-precision coefficients.
#include "host/sorvane.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::size_t test_filter_size = 21;

static constexpr std::array<double, test_filter_size> numerator_double = {
    5.35523615918593e-13, 1.07104723183719e-11, 1.01749487024533e-10, 6.10496922147196e-10,
    2.59461191912558e-09, 8.30275814120187e-09, 2.07568953530047e-08, 4.15137907060093e-08,
    6.74599098972652e-08, 8.99465465296869e-08, 9.89412011826556e-08, 8.99465465296869e-08,
    6.74599098972652e-08, 4.15137907060093e-08, 2.07568953530047e-08, 8.30275814120187e-09,
    2.59461191912558e-09, 6.10496922147196e-10, 1.01749487024533e-10, 1.07104723183719e-11,
    5.35523615918593e-13};

static constexpr std::array<double, test_filter_size> denominator_double = {1.0,
                                                                            -12.737816746688,
                                                                            77.9987010906256,
                                                                            -305.014081939775,
                                                                            853.62662483528,
                                                                            -1816.20422838725,
                                                                            3046.38252261329,
                                                                            -4122.88898904325,
                                                                            4570.3378214921,
                                                                            -4188.95148596244,
                                                                            3190.63742982934,
                                                                            -2022.44307314507,
                                                                            1064.64532187808,
                                                                            -462.774820815456,
                                                                            164.434645660163,
                                                                            -47.0149247737302,
                                                                            10.5608303743833,
                                                                            -1.79580515732021,
                                                                            0.21742519794556,
                                                                            -0.0167093518893876,
                                                                            0.000612913196794595};

// The same coefficients rounded to the nearest single-precision numbers.
static constexpr std::array<float, test_filter_size> numerator_float = {
    5.355236e-13f,  1.07104724e-11f, 1.01749484e-10f, 6.1049693e-10f,  2.5946119e-09f,
    8.3027585e-09f, 2.0756895e-08f,  4.151379e-08f,   6.745991e-08f,   8.9946546e-08f,
    9.89412e-08f,   8.9946546e-08f,  6.745991e-08f,   4.151379e-08f,   2.0756895e-08f,
    8.3027585e-09f, 2.5946119e-09f,  6.1049693e-10f,  1.01749484e-10f, 1.07104724e-11f,
    5.355236e-13f};

static constexpr std::array<float, test_filter_size> denominator_float = {
    1.0f,       -12.737817f, 77.9987f,    -305.01407f, 853.62665f,  -1816.2042f,   3046.3826f,
    -4122.889f, 4570.338f,   -4188.9517f, 3190.6375f,  -2022.4431f, 1064.6453f,    -462.7748f,
    164.43465f, -47.014923f, 10.56083f,   -1.7958052f, 0.2174252f,  -0.016709352f, 0.0006129132f};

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
