// Complex addition and multiplication, written out so that the arithmetic is
// exactly the textbook formula (std::complex may rescue infinities).
#include "response/complex.h"

void complex_add(const complex_value &a, const complex_value &b, complex_value &result) {
  result = {a.re + b.re, a.im + b.im};
}

void complex_mul(const complex_value &a, const complex_value &b, complex_value &result) {
  result = {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}
