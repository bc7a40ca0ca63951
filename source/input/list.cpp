// The list message: five numbers b0 b1 b2 a1 a2 give one biquad section in
// coefficient form, after which all six lists are sent.
#include "box/sorvane.h"

namespace {

constexpr int64_t biquad_value_count = 5;

} // namespace

void sorvane_list(t_sorvane *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  if (argc != biquad_value_count) {
    return;
  }
  const double b0 = atom_getfloat(&argv[0]);
  const double b1 = atom_getfloat(&argv[1]);
  const double b2 = atom_getfloat(&argv[2]);
  const double a1 = atom_getfloat(&argv[3]);
  const double a2 = atom_getfloat(&argv[4]);
  sorvane_resize_coefficients(x, 3, 3);
  x->zpk_mode = 0;
  if (x->numerator == nullptr || x->denominator == nullptr) {
    return;
  }
  x->numerator[0] = b0;
  x->numerator[1] = b1;
  x->numerator[2] = b2;
  x->denominator[0] = 1.0;
  x->denominator[1] = a1;
  x->denominator[2] = a2;
  sorvane_compute(x, true, true, true, true);
}
