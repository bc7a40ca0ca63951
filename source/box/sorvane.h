// The sorvane object: the instance record, the module-wide state and every
// host-facing function of the module. The numerical core that these functions
// call lives under source/response/ and source/zpk/ and knows no host types;
// source/outputs/ holds the computations that fill and send the lists.
#pragma once

#include <ovro/ovro.h>

#include <cstdint>

struct t_sorvane {
  ovro_object header;
  ovro_outlet *out_magnitude;   // outlet 0
  ovro_outlet *out_phase;       // outlet 1
  ovro_outlet *out_phase_delay; // outlet 2
  ovro_outlet *out_group_delay; // outlet 3
  ovro_outlet *out_impulse;     // outlet 4
  ovro_outlet *out_step;        // outlet 5
  double *numerator;            // b[0] ... b[numerator_count - 1]
  int32_t numerator_count;
  double *denominator; // a[0] ... a[denominator_count - 1], a[0] included
  int32_t denominator_count;
  int32_t numpoints;
  uint8_t zpk_mode;      // 1 while the filter is given by zeroes, poles and gain
  double *zeroes;        // interleaved real and imaginary parts
  double *poles;         // interleaved real and imaginary parts
  double gain;           // gain of the zero-pole form
  ovro_symbol *response; // stored from the dictionary; nothing reads it
  ovro_symbol *topology; // handed to the zero-pole expansion
  double ripple;         // stored from the dictionary; nothing reads it
  // Number of doubles in zeroes, as the last dictionary that carried
  // "zeroes" brought them, so that nothing reads past what is stored.
  int32_t zero_value_count;
};

// Written once by ext_main, read afterwards.
extern ovro_class *sorvane_class;
extern ovro_common_symbols *common_symbol_table;

// The largest list that outlet_list can carry with its 16-bit count.
inline constexpr int32_t sorvane_max_points = 32767;

// host/
void *sorvane_new(ovro_symbol *name, int64_t argc, ovro_atom *argv);
void sorvane_free(t_sorvane *x);
void sorvane_assist(t_sorvane *x, void *box, int64_t kind, int64_t index, char *text);
void sorvane_clear_coefficients(t_sorvane *x);
// On allocation failure the instance is left with no coefficients (null
// arrays, counts 0); callers check the pointers before writing.
void sorvane_resize_coefficients(t_sorvane *x, int32_t nb, int32_t na);
// The zero-pole form's root counts, in one place. P pole values hold P / 2
// complex poles (an odd last value is left out), and both coefficient arrays
// then hold one value more: sorvane_zero_pole_size(P) = P / 2 + 1.
int32_t sorvane_zero_pole_size(int32_t pole_values);
// The complex poles that the instance's zero-pole form holds.
int32_t sorvane_pole_count(const t_sorvane *x);
// The complex zeroes it uses: as many pairs as the zero values hold, but no
// more than there are poles.
int32_t sorvane_zero_count(const t_sorvane *x);

// input/
void sorvane_list(t_sorvane *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv);
void sorvane_dictionary(t_sorvane *x, ovro_symbol *name);
void sorvane_buttertest_double(t_sorvane *x);
void sorvane_buttertest_float(t_sorvane *x);

// response/
// numpoints as the computations use it: below 0 counts as 0, above
// sorvane_max_points as sorvane_max_points.
int32_t sorvane_point_count(const t_sorvane *x);
void sorvane_magnitude(t_sorvane *x);
void sorvane_phase(t_sorvane *x);
void sorvane_impulse(t_sorvane *x);
void sorvane_step(t_sorvane *x);
// The chosen computations in the fixed order (step, impulse, phase group,
// magnitude), each group sending all of its lists or none; pairs that are
// both chosen share their work.
void sorvane_compute(t_sorvane *x, bool step, bool impulse, bool phase, bool magnitude);
