// Writing a design as a dictionary of the "draskel" schema, registering it
// under the box's name and sending it on. The atoms are built in host memory
// and copied into the dictionary, which lives in the host.
#include "draskel/designed_filter.h"
#include "draskel/draskel.h"

#include <cstddef>
#include <span>

namespace {

// Atoms from the host allocator, released when the scope ends.
class host_atoms {
public:
  explicit host_atoms(std::size_t count)
      : count_(count), atoms_(static_cast<ovro_atom *>(sysmem_newptr(
                           static_cast<int64_t>((count > 0 ? count : 1) * sizeof(ovro_atom))))) {}
  ~host_atoms() { sysmem_freeptr(atoms_); }
  host_atoms(const host_atoms &) = delete;
  host_atoms &operator=(const host_atoms &) = delete;
  ovro_atom *data() const { return atoms_; }
  std::size_t size() const { return count_; }

private:
  std::size_t count_;
  ovro_atom *atoms_;
};

bool append_numbers(ovro_dictionary *d, const char *key, std::span<const double> values) {
  host_atoms atoms(values.size());
  if (atoms.data() == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    atom_setfloat(&atoms.data()[i], values[i]);
  }
  ovro_symbol *symbol = gensym(key);
  return symbol != nullptr &&
         ovro_dictionary_append_atoms(d, symbol, static_cast<int64_t>(atoms.size()),
                                      atoms.data()) == OVRO_ERR_NONE;
}

// Real and imaginary parts interleaved.
bool append_roots(ovro_dictionary *d, const char *key,
                  const std::vector<std::complex<double>> &roots) {
  host_atoms atoms(2 * roots.size());
  if (atoms.data() == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < roots.size(); ++i) {
    atom_setfloat(&atoms.data()[2 * i], roots[i].real());
    atom_setfloat(&atoms.data()[2 * i + 1], roots[i].imag());
  }
  ovro_symbol *symbol = gensym(key);
  return symbol != nullptr &&
         ovro_dictionary_append_atoms(d, symbol, static_cast<int64_t>(atoms.size()),
                                      atoms.data()) == OVRO_ERR_NONE;
}

bool append_symbol(ovro_dictionary *d, const char *key, const char *text) {
  ovro_symbol *symbol = gensym(key);
  ovro_symbol *value = gensym(text);
  if (symbol == nullptr || value == nullptr) {
    return false;
  }
  ovro_atom atom;
  atom_setsym(&atom, value);
  return ovro_dictionary_append_atom(d, symbol, &atom) == OVRO_ERR_NONE;
}

bool append_float(ovro_dictionary *d, const char *key, double number) {
  ovro_symbol *symbol = gensym(key);
  if (symbol == nullptr) {
    return false;
  }
  ovro_atom atom;
  atom_setfloat(&atom, number);
  return ovro_dictionary_append_atom(d, symbol, &atom) == OVRO_ERR_NONE;
}

bool fill(ovro_dictionary *d, const designed_filter &filter) {
  bool stored = append_symbol(d, "schema", "draskel") &&
                append_symbol(d, "response", filter.response.c_str()) &&
                append_symbol(d, "topology", filter.topology.c_str()) &&
                append_float(d, "ripple", filter.ripple);
  if (stored && filter.has_zero_pole) {
    stored = append_float(d, "gain", filter.zero_pole.gain) &&
             append_roots(d, "zeroes", filter.zero_pole.zeroes) &&
             append_roots(d, "poles", filter.zero_pole.poles);
  }
  return stored && append_numbers(d, "numerator", filter.coefficients.numerator) &&
         append_numbers(d, "denominator", filter.coefficients.denominator);
}

// Registers the filled dictionary and keeps the box's retention of it in
// place of the one before, which goes from the registry too when the box
// was renamed since; false when the host had no memory for it.
bool register_design(t_draskel *x, ovro_dictionary *d) {
  if (ovro_dictionary_register(d, x->name) != OVRO_ERR_NONE) {
    return false;
  }
  ovro_dictionary *held = dictobj_findregistered_retain(x->name);
  draskel_withdraw(x);
  x->registered = held;
  x->registered_name = x->name;
  return true;
}

void send_sections(t_draskel *x, std::span<const biquad_section> sections) {
  ovro_symbol *list = common_symbols_gettable()->s_list;
  for (const biquad_section &section : sections) {
    ovro_atom atoms[5];
    atom_setfloat(&atoms[0], section.b[0]);
    atom_setfloat(&atoms[1], section.b[1]);
    atom_setfloat(&atoms[2], section.b[2]);
    atom_setfloat(&atoms[3], section.a[1]);
    atom_setfloat(&atoms[4], section.a[2]);
    outlet_list(x->out_sections, list, 5, atoms);
  }
}

} // namespace

void draskel_publish(t_draskel *x, const designed_filter &filter) {
  ovro_dictionary *d = ovro_dictionary_new();
  if (d == nullptr || !fill(d, filter) || !register_design(x, d)) {
    object_error(x, "out of memory for the design's dictionary; the previous one stays");
    if (d != nullptr) {
      dictobj_release(d);
    }
    return;
  }
  // The registry holds the dictionary now, and the box its own retention.
  dictobj_release(d);
  send_sections(x, filter.sections);
  ovro_atom name;
  atom_setsym(&name, x->name);
  ovro_symbol *dictionary = gensym("dictionary");
  if (dictionary == nullptr) {
    object_error(x, "out of memory for the message that names the design \"%s\"", x->name->name);
    return;
  }
  outlet_list(x->out_dictionary, dictionary, 1, &name);
}
