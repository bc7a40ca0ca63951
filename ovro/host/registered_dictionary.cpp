// Reading a registered dictionary's entries through OvroAPI.
#include "registered_dictionary.h"

#include "atom_values.h"

#include <ovro/ovro.h>

#include <memory>

namespace {

// The deleter pairs with dictobj_findregistered_retain, so the reference is given back on every
// way out, including an exception while the entries are collected.
struct DictionaryRelease {
  void operator()(ovro_dictionary *dictionary) const { dictobj_release(dictionary); }
};

} // namespace

std::optional<std::vector<DictionaryEntry>> registered_dictionary(const std::string &name,
                                                                  int64_t *object_atoms) {
  ovro_symbol *symbol = gensym(name.c_str());
  if (symbol == nullptr) {
    return std::nullopt;
  }
  // Retained while its atoms are read in place.
  const std::unique_ptr<ovro_dictionary, DictionaryRelease> dictionary(
      dictobj_findregistered_retain(symbol));
  if (dictionary == nullptr) {
    return std::nullopt;
  }
  std::vector<DictionaryEntry> entries;
  const int64_t count = ovro_dictionary_entry_count(dictionary.get());
  for (int64_t i = 0; i < count; ++i) {
    ovro_symbol *key = nullptr;
    int32_t is_array = 0;
    int64_t argc = 0;
    const ovro_atom *argv = nullptr;
    if (ovro_dictionary_entry(dictionary.get(), i, &key, &is_array, &argc, &argv) !=
        OVRO_ERR_NONE) {
      // An entry that cannot be read is left out and the rest still follow, so the result may hold
      // fewer than count entries.
      continue;
    }
    DictionaryEntry entry{key->name, {}, is_array != 0};
    for (int64_t k = 0; k < argc; ++k) {
      // Counted before the conversion, since from_atom leaves only a text in the object's place.
      // The caller's counter is added to, not reset.
      if (object_atoms != nullptr && argv[k].type == OVRO_T_OBJECT) {
        ++*object_atoms;
      }
      entry.values.push_back(from_atom(argv[k]));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}
