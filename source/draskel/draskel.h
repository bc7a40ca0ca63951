// The draskel design box: the instance record, the module-wide state and its
// host-facing functions. A message designs a filter (draskel/designed_filter.h
// over the design library), registers it as a dictionary of the "draskel"
// schema under the box's name and sends that name, for a sorvane box to read.
#pragma once

#include <ovro/ovro.h>

#include <cstdint>

struct designed_filter;

struct t_draskel {
  ovro_object header;
  ovro_outlet *out_dictionary; // outlet 0: "dictionary NAME"
  ovro_outlet *out_sections;   // outlet 1: one b0 b1 b2 a1 a2 list a section
  ovro_symbol *name;           // the attribute: the name the dictionary is registered under
  // The dictionary this box registered last and the name it went under, so
  // that the box can unregister it when it is freed, if it is still there.
  ovro_dictionary *registered;
  ovro_symbol *registered_name;
};

// Written once by ext_main, read afterwards.
extern ovro_class *draskel_class;

// Largest counts the messages take. The zero-pole form of an FIR comes from
// the eigenvalues of a companion matrix of taps - 1 rows, whose cost grows
// with the cube of its size; a cascade's coefficients are multiplied out.
inline constexpr int draskel_fir_taps_limit = 513;
inline constexpr int draskel_sections_limit = 4096;

void *draskel_new(ovro_symbol *name, int64_t argc, ovro_atom *argv);
void draskel_free(t_draskel *x);
// Takes the box's dictionary out of the registry, unless another box has
// registered over it since, and ends the box's retention of it. The design
// stays readable while its box lives under the name it was made under;
// once the box is gone or has made a design under another name, so is it.
void draskel_withdraw(t_draskel *x);
void draskel_assist(t_draskel *x, void *box, int64_t kind, int64_t index, char *text);

// The messages; each reports a bad request with object_error and then
// leaves the registered dictionary and the outlets alone.
void draskel_butterworth(t_draskel *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv);
void draskel_chebyshev1(t_draskel *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv);
void draskel_chebyshev2(t_draskel *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv);
void draskel_fir(t_draskel *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv);
void draskel_sections(t_draskel *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv);
void draskel_sos(t_draskel *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv);

// Registers the filter as a dictionary under the box's name, replacing the
// one there, then sends the sections on outlet 1 and "dictionary NAME" on
// outlet 0 (right to left, as boxes send). Without memory for the
// dictionary it reports so and changes nothing.
void draskel_publish(t_draskel *x, const designed_filter &filter);
