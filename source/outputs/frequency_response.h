// The instance's filter evaluated on the frequency grid a block of points
// at a time, in whichever form it holds it, and the one orchestration of
// the frequency group: take its arrays, evaluate block by block into the
// raw phase and the magnitudes, send the phase lists and the magnitude,
// release.
#pragma once

#include "box/sorvane.h"
#include "response/complex.h"
#include "response/grid_evaluation.h"
#include "response/root_products.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Points evaluated at a time. The room of a block (about 100 bytes a point:
// units, running sums, double-double units, marks and the values) then
// stays near 100 kB, inside the second-level cache beside the arrays the
// block writes, and below the size from which heaps hand a block back to
// the system on release, so that it is the same warm memory every message.
inline constexpr int32_t frequency_block = 1024;

// The filter on points of the grid: numerator and denominator values in
// coefficient form, zero and pole products in zero-pole form. |H| is
// |numerator| / |denominator| * 2^exponent in coefficient form, and
// gain * |numerator| / |denominator| * 2^point_exponents[i] in zero-pole
// form; the phase is arg numerator - arg denominator.
struct frequency_values {
  std::span<complex_value> numerator;
  std::span<complex_value> denominator;
  int32_t exponent;
  std::span<double> point_exponents;
};

// The room of the evaluation on a grid of n points, one request from the
// host allocator: the values of one block and the evaluation's workspace
// with the grid's unit tables, built once.
struct frequency_evaluation {
  std::byte *storage = nullptr;
  complex_value *numerator = nullptr;
  complex_value *denominator = nullptr;
  double *point_exponents = nullptr;
  grid_blocks coefficients{};
  zero_pole_blocks zero_pole{};
};

// Takes the room for a grid of n > 0 points; false, with nothing held,
// where the host allocator cannot give it.
bool frequency_evaluation_start(const t_sorvane *x, int32_t n, frequency_evaluation &evaluation);

// Evaluates points first ... first + values.numerator.size() - 1 (at most
// frequency_block of them) into values (the denominator and the point
// exponents as long): the same bits as an evaluation of the whole grid.
// values' spans may be those of the evaluation's room.
void frequency_evaluation_block(const t_sorvane *x, const frequency_evaluation &evaluation,
                                int32_t first, frequency_values &values);

// Releases the room.
void frequency_evaluation_end(frequency_evaluation &evaluation);

// Working room of the phase group: four arrays of N doubles (the raw phase
// and the three results) and the atoms its three lists are sent from, one
// after the other.
struct phase_storage {
  double *phi;
  double *phase_response;
  double *phase_delay;
  double *group_delay;
  ovro_atom *atoms;
};

// Working room of the magnitude: N doubles and the atoms of its list.
struct magnitude_storage {
  double *magnitude;
  ovro_atom *atoms;
};

// The phase group (outlets 3, 2 and 1) from the raw phase of size points
// already in storage.phi, and the magnitude (outlet 0) from the magnitudes
// already in storage.magnitude; w holds the grid and pi after it.
void sorvane_phase_from_angles(t_sorvane *x, std::span<const double> w, std::size_t size,
                               const phase_storage &storage);
void sorvane_magnitude_send(t_sorvane *x, std::size_t size, const magnitude_storage &storage);

// The phase group and the magnitude as chosen, from one evaluation. Each
// sends all of its lists or none; when the storage for both cannot be had,
// the phase group is dropped and the magnitude tried on its own.
void sorvane_frequency_group(t_sorvane *x, bool phase, bool magnitude);
