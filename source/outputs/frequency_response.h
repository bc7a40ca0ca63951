// The instance's filter evaluated on the frequency grid, in whichever form
// it holds it, and the one orchestration of the frequency group: allocate
// one block, evaluate once, send the phase lists and the magnitude,
// release.
#pragma once

#include "box/sorvane.h"
#include "response/complex.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The filter on the grid: numerator and denominator values in coefficient
// form, zero and pole products in zero-pole form. |H| is
// |numerator| / |denominator| * 2^exponent in coefficient form, and
// gain * |numerator| / |denominator| * 2^point_exponents[i] in zero-pole
// form; the phase is arg numerator - arg denominator.
struct frequency_values {
  std::span<complex_value> numerator;
  std::span<complex_value> denominator;
  int32_t exponent;
  std::span<double> point_exponents;
};

// Evaluates into values on the grid of values.numerator.size() points.
// Returns false, with nothing evaluated, when the host allocator cannot give
// the working storage.
bool sorvane_frequency_response(const t_sorvane *x, frequency_values &values);

// Working room of the phase group: five arrays of N doubles (the raw phase,
// the half turns the unwrapping adds to it, and the three results) and the
// atoms of its three lists.
struct phase_storage {
  double *phi;
  double *half_turns;
  double *phase_response;
  double *phase_delay;
  double *group_delay;
  ovro_atom *phase_atoms;
  ovro_atom *phase_delay_atoms;
  ovro_atom *group_delay_atoms;
};

// Working room of the magnitude: N doubles and the atoms of its list.
struct magnitude_storage {
  double *magnitude;
  ovro_atom *atoms;
};

// The phase group (outlets 3, 2 and 1) and the magnitude (outlet 0) from
// values already evaluated on the grid, in the room given; w holds the grid
// and pi after it.
void sorvane_phase_from_values(t_sorvane *x, std::span<const double> w,
                               const frequency_values &values, const phase_storage &storage);
void sorvane_magnitude_from_values(t_sorvane *x, const frequency_values &values,
                                   const magnitude_storage &storage);
// The same from the raw phase of size points already in storage.phi, and
// from the magnitudes already in storage.magnitude.
void sorvane_phase_from_angles(t_sorvane *x, std::span<const double> w, std::size_t size,
                               const phase_storage &storage);
void sorvane_magnitude_send(t_sorvane *x, std::size_t size, const magnitude_storage &storage);

// The phase group and the magnitude as chosen, from one evaluation. Each
// sends all of its lists or none; when the storage for both cannot be had,
// the phase group is dropped and the magnitude tried on its own.
void sorvane_frequency_group(t_sorvane *x, bool phase, bool magnitude);
