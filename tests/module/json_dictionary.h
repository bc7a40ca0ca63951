// Registers a dictionary written as JSON the way ovro-host's "dict"
// statement reads one: an integer is a long atom, another number a float
// atom, a string a symbol, an array an atom array.
#pragma once

#include <ovro/ovro.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

inline ovro_atom json_atom(const nlohmann::json &value) {
  ovro_atom a;
  if (value.is_number_integer()) {
    atom_setlong(&a, value.get<int64_t>());
  } else if (value.is_number()) {
    atom_setfloat(&a, value.get<double>());
  } else {
    atom_setsym(&a, gensym(value.get<std::string>().c_str()));
  }
  return a;
}

// The dictionary stays registered under the name (the registry holds it)
// until the caller unregisters it.
inline ovro_dictionary *register_json_dictionary(const std::string &name, const std::string &text) {
  ovro_dictionary *d = ovro_dictionary_new();
  const nlohmann::json entries = nlohmann::json::parse(text);
  for (const auto &item : entries.items()) {
    ovro_symbol *key = gensym(item.key().c_str());
    if (item.value().is_array()) {
      std::vector<ovro_atom> atoms;
      for (const nlohmann::json &element : item.value()) {
        atoms.push_back(json_atom(element));
      }
      ovro_dictionary_append_atoms(d, key, static_cast<int64_t>(atoms.size()), atoms.data());
    } else {
      const ovro_atom a = json_atom(item.value());
      ovro_dictionary_append_atom(d, key, &a);
    }
  }
  ovro_dictionary_register(d, gensym(name.c_str()));
  dictobj_release(d);
  return d;
}
