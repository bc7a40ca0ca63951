// Conversion between the host's values and OvroAPI atoms.
#include "atom_values.h"

#include "format.h"
#include "script.h"
#include "script_error.h"

// gensym reports a failure to intern by null.
ovro_symbol *symbol_of(const std::string &text) {
  // The text passes as a C string, so gensym sees it only up to its first NUL character: "a\0b"
  // would give the symbol of "a".
  ovro_symbol *symbol = gensym(text.c_str());
  if (symbol == nullptr) {
    throw ScriptError("out of memory for the symbol " + json_string(text));
  }
  return symbol;
}

// The atom starts uninitialised; exactly one branch sets both its type and its value.
ovro_atom to_atom(const Value &value) {
  ovro_atom atom;
  if (const auto *number = std::get_if<int64_t>(&value)) {
    atom_setlong(&atom, *number);
  } else if (const auto *number = std::get_if<double>(&value)) {
    atom_setfloat(&atom, *number);
  } else {
    atom_setsym(&atom, symbol_of(std::get<std::string>(value)));
  }
  return atom;
}

std::vector<ovro_atom> to_atoms(std::span<const std::string_view> words) {
  std::vector<ovro_atom> atoms;
  atoms.reserve(words.size());
  for (std::string_view word : words) {
    atoms.push_back(to_atom(parse_word(word)));
  }
  return atoms;
}

// When symbol_of throws part-way, the atoms built so far are dropped with the vector, but the
// symbols already interned stay in gensym's table.
std::vector<ovro_atom> to_atoms(std::span<const Value> values) {
  std::vector<ovro_atom> atoms;
  atoms.reserve(values.size());
  for (const Value &value : values) {
    atoms.push_back(to_atom(value));
  }
  return atoms;
}

Value from_atom(const ovro_atom &atom) {
  switch (atom.type) {
  case OVRO_T_LONG:
    return atom.value.l;
  case OVRO_T_FLOAT:
    return atom.value.f;
  case OVRO_T_SYMBOL:
    // A null symbol pointer gives empty text; otherwise the name is copied, so the value doesn't
    // depend on the symbol.
    return std::string(atom.value.s != nullptr ? atom.value.s->name : "");
  default:
    // An object pointer means nothing outside the process.
    return std::string("<object>");
  }
}
