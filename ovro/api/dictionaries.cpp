// Dictionaries: host objects with a retain count, a registry of them by name,
// entries of one atom or an atom array in insertion order, and the getters
// that modules read them with.
#include "internal.h"

#include <new>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// An array entry: answers "getatoms64" through object_method_imp.
struct atom_array {
  // Has to stay the first member: the object's address is cast to the whole record and back.
  ovro_object header;
  std::vector<ovro_atom> *atoms;
};

struct dictionary_entry {
  ovro_symbol *key;
  // Getters hand out the address of this atom, so it moves when entries grows.
  ovro_atom atom;    // the value of a single-atom entry
  atom_array *array; // the value of an array entry, else null
};

struct dictionary_record {
  ovro_object header;
  std::vector<dictionary_entry> *entries;
  // Where each key's entry is in entries, so that storing and finding a key
  // take constant time however many keys there are.
  std::unordered_map<ovro_symbol *, size_t> *index;
};

// Standard layout guarantees that a record and its first member share one address, which the casts
// between headers and records rely on.
static_assert(std::is_standard_layout_v<atom_array>);
static_assert(std::is_standard_layout_v<dictionary_record>);

// Dictionaries that exist now, so that a stale or foreign pointer is refused
// instead of being freed again.
std::unordered_set<dictionary_record *> &live_dictionaries() {
  static auto *live = new std::unordered_set<dictionary_record *>();
  return *live;
}

// Each name here holds one retention on its dictionary, so a registered dictionary outlives the
// releases of its other users.
std::unordered_map<ovro_symbol *, dictionary_record *> &registry() {
  static auto *r = new std::unordered_map<ovro_symbol *, dictionary_record *>();
  return *r;
}

// Frees the array with its atoms. Pointers to either that a getter returned earlier become
// invalid.
void atom_array_free(atom_array *array) {
  delete array->atoms;
  ovro_internal::host_object_clear(&array->header);
  delete array;
}

// Takes nine pointer-sized arguments, of which it uses three: the array and the two output
// addresses. The atoms are not copied; the caller gets the array's own storage, valid until the
// entry is replaced or the dictionary freed. Null means success.
void *atom_array_getatoms64(void *x, void *count, void *atoms, void *, void *, void *, void *,
                            void *, void *) {
  if (count == nullptr || atoms == nullptr) {
    return ovro_internal::error_pointer(OVRO_ERR_INVALID_PTR);
  }
  std::vector<ovro_atom> &values = *static_cast<atom_array *>(x)->atoms;
  *static_cast<int64_t *>(count) = static_cast<int64_t>(values.size());
  *static_cast<ovro_atom **>(atoms) = values.data();
  return nullptr;
}

ovro_class *atom_array_class() {
  // The lambda binds the method before the static counts as initialised, so no caller sees the
  // class without it.
  static ovro_class *c = [] {
    ovro_class *created = ovro_internal::internal_class("atomarray");
    class_addmethod(created, reinterpret_cast<ovro_method>(atom_array_getatoms64), "getatoms64",
                    OVRO_T_HOSTONLY, OVRO_T_NOTHING);
    return created;
  }();
  return c;
}

ovro_class *dictionary_class() {
  static ovro_class *c = ovro_internal::internal_class("dictionary");
  return c;
}

// Called when the last retention ends. Array entries are freed before the list that points to
// them, and the record leaves the live set before it is deleted, so that as_dictionary refuses its
// address from then on. The registry is not searched, because a registered name holds a retention
// of its own.
void dictionary_free(dictionary_record *d) {
  for (dictionary_entry &e : *d->entries) {
    if (e.array != nullptr) {
      atom_array_free(e.array);
    }
  }
  delete d->entries;
  delete d->index;
  live_dictionaries().erase(d);
  ovro_internal::host_object_clear(&d->header);
  delete d;
}

// object_free of a dictionary ends one retention, as dictobj_release does.
void dictionary_release_object(ovro_object *x) { dictobj_release(x); }

// Only the pointer's value is looked up, so a pointer to a freed dictionary is never followed.
// Every public function that takes a dictionary goes through this check.
dictionary_record *as_dictionary(ovro_dictionary *d) {
  auto *record = reinterpret_cast<dictionary_record *>(d);
  return d != nullptr && live_dictionaries().contains(record) ? record : nullptr;
}

// The result points into the entries vector, so it must not be kept across a store, which may move
// the entries.
dictionary_entry *find_entry(dictionary_record *d, ovro_symbol *key) {
  auto it = d->index->find(key);
  return it != d->index->end() ? &(*d->entries)[it->second] : nullptr;
}

// The entry under key, or the reason why there is none.
int64_t lookup(ovro_dictionary *d, ovro_symbol *key, const void *out, dictionary_entry **entry) {
  dictionary_record *record = as_dictionary(d);
  if (record == nullptr || key == nullptr || out == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  *entry = find_entry(record, key);
  return *entry != nullptr ? OVRO_ERR_NONE : OVRO_ERR_ABSENT;
}

// The array test comes first because the atom of an array entry is a placeholder.
bool is_single(const dictionary_entry *e, int32_t type) {
  return e->array == nullptr && e->atom.type == type;
}

// Puts the value under key: an existing entry keeps its place. Without
// memory for a new entry nothing changes and the array stays the caller's.
int64_t store(ovro_dictionary *d, ovro_symbol *key, const ovro_atom &atom, atom_array *array) {
  dictionary_record *record = as_dictionary(d);
  dictionary_entry *e = find_entry(record, key);
  if (e == nullptr) {
    try {
      // New entries go at the end and none is removed later, so the positions kept in the index
      // stay right.
      record->entries->push_back({key, atom, array});
    } catch (...) {
      return OVRO_ERR_GENERIC;
    }
    try {
      // The position is that of the entry just added: the third key gets 2. If this fails, the
      // entry has to go again, or it would be counted and listed but never found by key.
      record->index->emplace(key, record->entries->size() - 1);
    } catch (...) {
      // The first entry's storage goes too, so that nothing is kept.
      record->entries->pop_back();
      if (record->entries->empty()) {
        record->entries->shrink_to_fit();
      }
      return OVRO_ERR_GENERIC;
    }
    return OVRO_ERR_NONE;
  }
  // Replacing an array by a single atom, or by another array, frees the old one at once.
  if (e->array != nullptr) {
    atom_array_free(e->array);
  }
  e->atom = atom;
  e->array = array;
  return OVRO_ERR_NONE;
}

} // namespace

extern "C" {

OVRO_API ovro_dictionary *ovro_dictionary_new(void) {
  auto *d = new (std::nothrow) dictionary_record{};
  if (d == nullptr) {
    return nullptr;
  }
  // These allocations are not tested one by one; the check below handles all of them, and deleting
  // a null pointer does nothing.
  d->entries = new (std::nothrow) std::vector<dictionary_entry>();
  d->index = new (std::nothrow) std::unordered_map<ovro_symbol *, size_t>();
  ovro_class *c = nullptr;
  try {
    c = dictionary_class();
  } catch (...) {
    c = nullptr;
  }
  if (d->entries == nullptr || d->index == nullptr || c == nullptr ||
      !ovro_internal::host_object_init(&d->header, c, dictionary_release_object)) {
    delete d->entries;
    delete d->index;
    delete d;
    return nullptr;
  }
  try {
    // Until the record is in this set, as_dictionary would refuse it, so a dictionary that cannot
    // be inserted is taken apart rather than returned.
    live_dictionaries().insert(d);
  } catch (...) {
    ovro_internal::host_object_clear(&d->header);
    delete d->entries;
    delete d->index;
    delete d;
    return nullptr;
  }
  return &d->header;
}

OVRO_API int64_t ovro_dictionary_append_atom(ovro_dictionary *d, ovro_symbol *key,
                                             const ovro_atom *value) {
  if (as_dictionary(d) == nullptr || key == nullptr || value == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  return store(d, key, *value, nullptr);
}

// Copies the atoms into a new array entry. With argc 0 the entry is an empty array, and with argc
// 1 it is still an array, which dictionary_getsym and dictionary_getfloat refuse as the wrong
// type.
OVRO_API int64_t ovro_dictionary_append_atoms(ovro_dictionary *d, ovro_symbol *key, int64_t argc,
                                              const ovro_atom *argv) {
  if (as_dictionary(d) == nullptr || key == nullptr || argc < 0 || (argc > 0 && argv == nullptr)) {
    return OVRO_ERR_INVALID_PTR;
  }
  auto *array = new (std::nothrow) atom_array{};
  if (array == nullptr) {
    return OVRO_ERR_GENERIC;
  }
  // The vector's own storage comes from a throwing allocation even under a
  // nothrow new, as does the class made on first use.
  ovro_class *c = nullptr;
  try {
    // The copy is complete before store frees an old array under the same key, so argv may point
    // into that old array.
    array->atoms = new std::vector<ovro_atom>(argv, argv + argc);
    c = atom_array_class();
  } catch (...) {
    c = nullptr;
  }
  if (c == nullptr || !ovro_internal::host_object_init(&array->header, c, nullptr)) {
    // Null if the vector could not be made, since the record starts zeroed; the delete then has no
    // effect.
    delete array->atoms;
    delete array;
    return OVRO_ERR_GENERIC;
  }
  ovro_atom none{};
  const int64_t stored = store(d, key, none, array);
  if (stored != OVRO_ERR_NONE) {
    // After a failed store the array still belongs to this function.
    atom_array_free(array);
  }
  return stored;
}

// Binds the name to the dictionary and gives the registry a retention of its own; the caller keeps
// theirs and still has to release it.
OVRO_API int64_t ovro_dictionary_register(ovro_dictionary *d, ovro_symbol *name) {
  dictionary_record *record = as_dictionary(d);
  if (record == nullptr || name == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  // Retain the new one first: it may be the one registered already.
  record->header.o_state->retain_count += 1;
  std::unordered_map<ovro_symbol *, dictionary_record *>::iterator it;
  bool inserted = false;
  try {
    // Does not overwrite an existing entry; inserted then is false and the iterator points at the
    // old one.
    std::tie(it, inserted) = registry().try_emplace(name, record);
  } catch (...) {
    record->header.o_state->retain_count -= 1;
    return OVRO_ERR_GENERIC;
  }
  if (!inserted) {
    // The slot is switched before the release, which may free the old dictionary. When the same
    // dictionary is registered again under its name, a count of 2 goes to 3 and back to 2.
    dictionary_record *previous = it->second;
    it->second = record;
    dictobj_release(&previous->header);
  }
  return OVRO_ERR_NONE;
}

OVRO_API int64_t ovro_dictionary_unregister(ovro_symbol *name) {
  auto it = registry().find(name);
  if (it == registry().end()) {
    return OVRO_ERR_ABSENT;
  }
  // Saved first because erasing invalidates the iterator. The name is gone before the release, so
  // the registry does not point to a dictionary that this release frees.
  dictionary_record *record = it->second;
  registry().erase(it);
  return dictobj_release(&record->header);
}

OVRO_API int64_t ovro_dictionary_entry_count(ovro_dictionary *d) {
  dictionary_record *record = as_dictionary(d);
  if (record == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  return static_cast<int64_t>(record->entries->size());
}

// Walks the dictionary by position, from 0 up to the entry count, in insertion order. A single
// atom is reported as an array of one with is_array 0. The atoms stay owned by the dictionary, and
// adding or replacing entries can invalidate the pointer.
OVRO_API int64_t ovro_dictionary_entry(ovro_dictionary *d, int64_t index, ovro_symbol **key,
                                       int32_t *is_array, int64_t *argc, const ovro_atom **argv) {
  dictionary_record *record = as_dictionary(d);
  if (record == nullptr || key == nullptr || is_array == nullptr || argc == nullptr ||
      argv == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  if (index < 0 || index >= static_cast<int64_t>(record->entries->size())) {
    return OVRO_ERR_ABSENT;
  }
  const dictionary_entry &e = (*record->entries)[static_cast<size_t>(index)];
  *key = e.key;
  if (e.array == nullptr) {
    *is_array = 0;
    *argc = 1;
    *argv = &e.atom;
  } else {
    *is_array = 1;
    *argc = static_cast<int64_t>(e.array->atoms->size());
    *argv = e.array->atoms->data();
  }
  return OVRO_ERR_NONE;
}

// Each successful call adds a retention, which the caller has to end with dictobj_release.
OVRO_API ovro_dictionary *dictobj_findregistered_retain(ovro_symbol *name) {
  auto it = registry().find(name);
  if (it == registry().end()) {
    return nullptr;
  }
  it->second->header.o_state->retain_count += 1;
  return &it->second->header;
}

// Ends one retention and frees the dictionary when the count reaches zero. After the last release
// the pointer is no longer in the live set, so a further call returns OVRO_ERR_INVALID_PTR.
OVRO_API int64_t dictobj_release(ovro_dictionary *d) {
  dictionary_record *record = as_dictionary(d);
  if (record == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  record->header.o_state->retain_count -= 1;
  if (record->header.o_state->retain_count <= 0) {
    dictionary_free(record);
  }
  return OVRO_ERR_NONE;
}

OVRO_API int64_t dictionary_getsym(ovro_dictionary *d, ovro_symbol *key, ovro_symbol **value) {
  dictionary_entry *e = nullptr;
  if (int64_t error = lookup(d, key, value, &e); error != OVRO_ERR_NONE) {
    return error;
  }
  if (!is_single(e, OVRO_T_SYMBOL)) {
    return OVRO_ERR_WRONG_TYPE;
  }
  *value = e->atom.value.s;
  return OVRO_ERR_NONE;
}

OVRO_API int64_t dictionary_getfloat(ovro_dictionary *d, ovro_symbol *key, double *value) {
  dictionary_entry *e = nullptr;
  if (int64_t error = lookup(d, key, value, &e); error != OVRO_ERR_NONE) {
    return error;
  }
  // Longs are accepted as well: a stored 3 is returned as 3.0.
  if (!is_single(e, OVRO_T_FLOAT) && !is_single(e, OVRO_T_LONG)) {
    return OVRO_ERR_WRONG_TYPE;
  }
  *value = atom_getfloat(&e->atom);
  return OVRO_ERR_NONE;
}

OVRO_API int64_t dictionary_getatoms(ovro_dictionary *d, ovro_symbol *key, int32_t *argc,
                                     ovro_atom **argv) {
  dictionary_entry *e = nullptr;
  if (int64_t error = lookup(d, key, argc, &e); error != OVRO_ERR_NONE) {
    return error;
  }
  // Tested after the lookup, which covers only argc, so an absent key is reported before a null
  // argv.
  if (argv == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  // A single atom is returned as an array of one, so callers need not know how the value was
  // stored. Either way the pointer leads into the dictionary's own storage.
  if (e->array == nullptr) {
    *argc = 1;
    *argv = &e->atom;
    return OVRO_ERR_NONE;
  }
  std::vector<ovro_atom> &atoms = *e->array->atoms;
  if (atoms.size() > static_cast<size_t>(INT32_MAX)) {
    return OVRO_ERR_GENERIC; // the count would not fit
  }
  *argc = static_cast<int32_t>(atoms.size());
  *argv = atoms.data();
  return OVRO_ERR_NONE;
}

// Unlike dictionary_getatoms, this refuses a single atom. The array object remains the
// dictionary's and must not be freed by the caller.
OVRO_API int64_t dictionary_getatomarray(ovro_dictionary *d, ovro_symbol *key,
                                         ovro_object **value) {
  dictionary_entry *e = nullptr;
  if (int64_t error = lookup(d, key, value, &e); error != OVRO_ERR_NONE) {
    return error;
  }
  if (e->array == nullptr) {
    return OVRO_ERR_WRONG_TYPE;
  }
  *value = &e->array->header;
  return OVRO_ERR_NONE;
}

// Falls back to the default both when the key is absent and when its value is not a symbol, and
// reports success in either case. Only an invalid dictionary or a null key or output is an error,
// and then the default is not written.
OVRO_API int64_t dictionary_getdefsym(ovro_dictionary *d, ovro_symbol *key, ovro_symbol **value,
                                      ovro_symbol *default_value) {
  if (value == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  const int64_t found = dictionary_getsym(d, key, value);
  if (found == OVRO_ERR_INVALID_PTR) {
    return found;
  }
  if (found != OVRO_ERR_NONE) {
    *value = default_value;
  }
  return OVRO_ERR_NONE;
}

OVRO_API int64_t dictionary_getdeffloat(ovro_dictionary *d, ovro_symbol *key, double *value,
                                        double default_value) {
  if (value == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  // dictionary_getfloat writes the output only on success, so the default below never overwrites a
  // value that was found.
  const int64_t found = dictionary_getfloat(d, key, value);
  if (found == OVRO_ERR_INVALID_PTR) {
    return found;
  }
  if (found != OVRO_ERR_NONE) {
    *value = default_value;
  }
  return OVRO_ERR_NONE;
}

} // extern "C"
