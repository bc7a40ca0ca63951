// The zero-pole-gain record and its expansion into the numerator and
// denominator coefficients that the time-domain computations run on.
#pragma once

#include "zpk/poly_from_roots.h"

#include <ovro/ovro.h>

#include <cstdint>
#include <vector>

// H(z) = gain * prod(z - zeroes[k]) / prod(z - poles[k]).
struct zpk_filter {
  std::vector<complex_value> zeroes;
  std::vector<complex_value> poles;
  double gain;
};

// A new record holding copies of the roots; the values interleave real and
// imaginary parts, and the counts count doubles, so a record takes half as
// many roots. A count of 0 or less gives no roots; an odd count drops the
// last value. Null when memory runs out.
zpk_filter *zpk_new(const double *zero_values, int32_t zero_value_count, const double *pole_values,
                    int32_t pole_value_count, double gain);

// Releases the record; null is accepted.
void zpk_free(zpk_filter *record);

// Expands the record into a numerator of (zeroes + 1) and a denominator of
// (poles + 1) values, both from sysmem_newptr and owned by the caller, in
// ascending powers of z^-1: numerator[0] is the gain, denominator[0] is 1.
// Only the real parts of the expanded polynomials are kept. The topology
// does not change the expansion. When memory runs out, or the record is
// null, both arrays are null and both counts 0.
void zpk_to_coefficients(const zpk_filter *record, ovro_symbol *topology, double **numerator,
                         int32_t *numerator_count, double **denominator,
                         int32_t *denominator_count);
