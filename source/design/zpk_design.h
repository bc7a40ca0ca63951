// The zero-pole-gain form of a filter, analog (in s) or digital (in z), and
// the four responses a design can have: the value types that every part of
// the design library passes around.
#pragma once

#include "design/filter_response.h"

#include <complex>
#include <vector>

// gain * prod(x - zeroes[i]) / prod(x - poles[j]), x = s or z. Real filters
// hold their complex roots as conjugate pairs; nothing here requires it.
struct zpk_design {
  std::vector<std::complex<double>> zeroes;
  std::vector<std::complex<double>> poles;
  double gain = 1.0;
};
