// The "dictionary" message: reads a filter written by the design object
// draskel, in coefficient form or in zero-pole form, and sends the results
// whose outlets are connected.
#include "box/sorvane.h"
#include "zpk/zpk_filter.h"

#include <algorithm>
#include <cstdint>

namespace {

// Atoms of one dictionary entry, still in the dictionary's storage.
struct entry_atoms {
  bool present = false;
  int32_t count = 0;
  ovro_atom *atoms = nullptr;
};

// A coefficient array: the atom-array object under the key, asked for its
// atoms with "getatoms64"; the low 32 bits of its count are the count.
entry_atoms read_atom_array(ovro_dictionary *d, const char *key) {
  entry_atoms entry;
  ovro_object *array = nullptr;
  if (dictionary_getatomarray(d, gensym(key), &array) != OVRO_ERR_NONE || array == nullptr) {
    return entry;
  }
  int64_t count = 0;
  ovro_atom *atoms = nullptr;
  object_method_imp(array, gensym("getatoms64"), &count, &atoms, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr);
  entry.present = true;
  entry.count = atoms == nullptr ? 0 : std::max(static_cast<int32_t>(count), int32_t{0});
  entry.atoms = atoms;
  return entry;
}

// A root array: the atoms under the key, one or many.
entry_atoms read_atoms(ovro_dictionary *d, const char *key) {
  entry_atoms entry;
  int32_t count = 0;
  ovro_atom *atoms = nullptr;
  if (dictionary_getatoms(d, gensym(key), &count, &atoms) != OVRO_ERR_NONE) {
    return entry;
  }
  entry.present = true;
  entry.count = atoms == nullptr ? 0 : std::max(count, int32_t{0});
  entry.atoms = atoms;
  return entry;
}

// A float atom gives its value, any other its integer value (0 for atoms
// that are not numbers).
double coefficient_value(const ovro_atom *a) {
  if (atom_gettype(a) == OVRO_T_FLOAT) {
    return atom_getfloat(a);
  }
  return static_cast<double>(atom_getlong(a));
}

void fill_coefficients(double *target, const entry_atoms &entry) {
  for (int32_t i = 0; i < entry.count; ++i) {
    target[i] = coefficient_value(&entry.atoms[i]);
  }
}

// Replaces a root array of the instance with the values of the entry. On
// failure the array is null, never a released pointer.
bool replace_roots(double *&roots, const entry_atoms &entry) {
  sysmem_freeptr(roots);
  roots = static_cast<double *>(
      sysmem_newptr(static_cast<int64_t>(entry.count) * static_cast<int64_t>(sizeof(double))));
  if (roots == nullptr) {
    return false;
  }
  for (int32_t i = 0; i < entry.count; ++i) {
    roots[i] = atom_getfloat(&entry.atoms[i]);
  }
  return true;
}

// After an allocation failure the instance holds no filter, so that nothing
// is computed from a half-stored one.
void drop_filter(t_sorvane *x) {
  sorvane_clear_coefficients(x);
  x->zpk_mode = 0;
}

bool connected(ovro_outlet *outlet) { return outlet_isconnected(outlet) != 0; }

// Expands the zeroes, poles and gain into the coefficient arrays, which hold
// n values each. The expansion uses only the zeroes stored; with fewer zeroes
// than poles its numerator is shorter, and is delayed by the missing count
// so that the coefficients describe the filter of the zero-pole products.
bool expand_zero_pole_form(t_sorvane *x) {
  zpk_filter *record =
      zpk_new(x->zeroes, 2 * sorvane_zero_count(x), x->poles, 2 * sorvane_pole_count(x), x->gain);
  if (record == nullptr) {
    return false;
  }
  double *numerator = nullptr;
  double *denominator = nullptr;
  int32_t numerator_count = 0;
  int32_t denominator_count = 0;
  zpk_to_coefficients(record, x->topology, &numerator, &numerator_count, &denominator,
                      &denominator_count);
  zpk_free(record);
  const bool expanded = numerator != nullptr && denominator != nullptr;
  if (expanded) {
    if (numerator_count <= x->numerator_count) {
      const int32_t delay = x->numerator_count - numerator_count;
      std::fill_n(x->numerator, delay, 0.0);
      std::copy_n(numerator, numerator_count, x->numerator + delay);
    }
    if (denominator_count == x->denominator_count) {
      std::copy_n(denominator, denominator_count, x->denominator);
    }
  }
  sysmem_freeptr(numerator);
  sysmem_freeptr(denominator);
  return expanded;
}

// "gain", "zeroes" and "poles", each read only when the one before it was
// found. A "zeroes" list replaces the instance's zeroes even when "poles"
// is missing.
enum class root_form { absent, read, failed };

root_form read_zero_pole_form(t_sorvane *x, ovro_dictionary *d, double &gain, int32_t &n) {
  if (dictionary_getfloat(d, gensym("gain"), &gain) != OVRO_ERR_NONE) {
    return root_form::absent;
  }
  const entry_atoms zeroes = read_atoms(d, "zeroes");
  if (!zeroes.present) {
    return root_form::absent;
  }
  const bool stored = replace_roots(x->zeroes, zeroes);
  x->zero_value_count = stored ? zeroes.count : 0;
  if (!stored) {
    return root_form::failed;
  }
  const entry_atoms poles = read_atoms(d, "poles");
  if (!poles.present) {
    return root_form::absent;
  }
  if (!replace_roots(x->poles, poles)) {
    return root_form::failed;
  }
  n = sorvane_zero_pole_size(poles.count);
  return root_form::read;
}

// Enters zero-pole form with both coefficient arrays of n values. The
// dictionary's own coefficients serve the time responses only when both
// have n values; otherwise the arrays are zeroed and, when a time response
// is wanted, filled by the expansion of the roots.
bool enter_zero_pole_form(t_sorvane *x, double gain, int32_t n, bool own_coefficients) {
  x->gain = gain;
  x->zpk_mode = 1;
  sorvane_resize_coefficients(x, n, n);
  if (x->numerator == nullptr || x->denominator == nullptr) {
    return false;
  }
  if (own_coefficients) {
    return true;
  }
  std::fill_n(x->numerator, n, 0.0);
  std::fill_n(x->denominator, n, 0.0);
  if (connected(x->out_impulse) || connected(x->out_step)) {
    return expand_zero_pole_form(x);
  }
  return true;
}

void run_connected_computations(t_sorvane *x) {
  sorvane_compute(x, connected(x->out_step), connected(x->out_impulse),
                  connected(x->out_phase) || connected(x->out_phase_delay) ||
                      connected(x->out_group_delay),
                  connected(x->out_magnitude));
}

// Reads the filter from a retained dictionary and sends the connected
// results; the caller releases the dictionary on every path.
void read_and_compute(t_sorvane *x, ovro_dictionary *d) {
  ovro_symbol *schema = nullptr;
  dictionary_getsym(d, gensym("schema"), &schema);
  if (schema != gensym("draskel")) {
    return;
  }
  ovro_symbol *const default_symbol = common_symbol_table->s_nothing;
  dictionary_getdefsym(d, gensym("response"), &x->response, default_symbol);
  dictionary_getdefsym(d, gensym("topology"), &x->topology, default_symbol);
  dictionary_getdeffloat(d, gensym("ripple"), &x->ripple, 0.0);

  const entry_atoms numerator = read_atom_array(d, "numerator");
  const entry_atoms denominator = read_atom_array(d, "denominator");
  const bool coefficient_form = numerator.present && denominator.present;
  if (coefficient_form) {
    sorvane_resize_coefficients(x, numerator.count, denominator.count);
    if (x->numerator == nullptr || x->denominator == nullptr) {
      drop_filter(x);
      return;
    }
    fill_coefficients(x->numerator, numerator);
    fill_coefficients(x->denominator, denominator);
  }

  double gain = 0.0;
  int32_t n = 0;
  switch (read_zero_pole_form(x, d, gain, n)) {
  case root_form::failed:
    drop_filter(x);
    return;
  case root_form::absent:
    x->zpk_mode = 0;
    if (!coefficient_form) {
      object_error(x, "invalid filter specification");
      return;
    }
    break;
  case root_form::read:
    if (!enter_zero_pole_form(x, gain, n,
                              coefficient_form && numerator.count == n && denominator.count == n)) {
      drop_filter(x);
      return;
    }
    break;
  }
  run_connected_computations(x);
}

} // namespace

void sorvane_dictionary(t_sorvane *x, ovro_symbol *name) {
  ovro_dictionary *d = dictobj_findregistered_retain(name);
  if (d == nullptr) {
    return;
  }
  read_and_compute(x, d);
  dictobj_release(d);
}
