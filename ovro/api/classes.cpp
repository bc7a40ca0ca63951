// Classes: creation, method binding into the "methods" table, registration
// in a namespace, and the host-side lookups of classes and their methods.
#include "internal.h"

#include <cstdarg>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// Every class ever created; classes live for the process.
std::vector<std::unique_ptr<ovro_class>> &class_store() {
  // Never deleted, so class pointers held by the registry, by objects and by static variables stay
  // valid through process exit.
  static auto *store = new std::vector<std::unique_ptr<ovro_class>>();
  return *store;
}

// namespace -> class name -> class
std::unordered_map<ovro_symbol *, std::unordered_map<ovro_symbol *, ovro_class *>> &registry() {
  static auto *r =
      new std::unordered_map<ovro_symbol *, std::unordered_map<ovro_symbol *, ovro_class *>>();
  return *r;
}

// Throws std::bad_alloc when there is no memory for the class.
ovro_class *class_create(const char *name, int64_t size) {
  auto c = std::make_unique<ovro_class>();
  c->name = name;
  c->name_symbol = gensym(name);
  if (c->name_symbol == nullptr) {
    throw std::bad_alloc();
  }
  c->size = size;
  // Taken before the move, which leaves c empty. If push_back throws, c still owns the class and
  // frees it.
  ovro_class *created = c.get();
  class_store().push_back(std::move(c));
  return created;
}

// For records whose header was initialised. When host_object_init fails, class_addmethod deletes
// the record directly instead.
void method_record_free(method_record *m) {
  ovro_internal::host_object_clear(&m->header);
  delete m;
}

bool is_method_type(int32_t type) {
  return type == OVRO_T_NOTHING || type == OVRO_T_SYMBOL || type == OVRO_T_ATOMS ||
         type == OVRO_T_HOSTONLY;
}

} // namespace

namespace ovro_internal {

// Makes a class for the host's own objects, such as attributes, methods and dictionaries. It has
// no constructor and is not registered, so ovro_class_find does not return it.
ovro_class *internal_class(const char *name) {
  return class_create(name, static_cast<int64_t>(sizeof(ovro_object)));
}

method_record *find_method(ovro_class *c, ovro_symbol *name) {
  if (c == nullptr) {
    return nullptr;
  }
  auto it = c->methods.entries.find(name);
  // The cast holds because class_addmethod stores nothing but the headers of method records in
  // this table.
  return it != c->methods.entries.end() ? reinterpret_cast<method_record *>(it->second) : nullptr;
}

} // namespace ovro_internal

extern "C" {

// Creates a class that cannot be found by name until class_register is called. The size covers the
// whole instance record, header included, and class_addattr later uses it as the limit for field
// offsets.
OVRO_API ovro_class *class_new(const char *name, ovro_method constructor, ovro_method destructor,
                               int64_t size, ovro_method, int32_t type, ...) {
  if (name == nullptr || size < static_cast<int64_t>(sizeof(ovro_object))) {
    return nullptr;
  }
  // The constructor takes no arguments or one vector of atoms; the list of
  // type codes ends with OVRO_T_NOTHING.
  if (type != OVRO_T_NOTHING) {
    va_list args;
    va_start(args, type);
    // Read only when type is not already the end marker, since a call that ends its list with type
    // passes nothing more.
    const int end = va_arg(args, int);
    va_end(args);
    if (type != OVRO_T_ATOMS || end != OVRO_T_NOTHING) {
      return nullptr;
    }
  }
  ovro_class *c = nullptr;
  try {
    c = class_create(name, size);
  } catch (...) {
    return nullptr;
  }
  c->constructor = constructor;
  c->destructor = destructor;
  // Decides in ovro_box_new which signature the constructor pointer is cast to.
  c->constructor_type = type;
  return c;
}

OVRO_API int64_t class_addmethod(ovro_class *c, ovro_method method, const char *name, ...) {
  if (c == nullptr || method == nullptr || name == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  va_list args;
  va_start(args, name);
  // The list is one type code and the end marker, or the end marker alone. So OVRO_T_HOSTONLY,
  // OVRO_T_NOTHING is accepted, while a second code before the marker gives OVRO_ERR_WRONG_TYPE.
  const int type = va_arg(args, int);
  const int end = type != OVRO_T_NOTHING ? va_arg(args, int) : OVRO_T_NOTHING;
  va_end(args);
  if (!is_method_type(type) || end != OVRO_T_NOTHING) {
    return OVRO_ERR_WRONG_TYPE;
  }
  ovro_class *method_class = nullptr;
  try {
    // Made on the first call that gets this far. If that throws, the static stays unset and a
    // later call tries again.
    static ovro_class *const created = ovro_internal::internal_class("method");
    method_class = created;
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  ovro_symbol *symbol = gensym(name);
  if (symbol == nullptr) {
    return OVRO_ERR_GENERIC;
  }
  auto *m = new (std::nothrow) method_record{};
  if (m == nullptr) {
    return OVRO_ERR_GENERIC;
  }
  if (!ovro_internal::host_object_init(&m->header, method_class, nullptr)) {
    delete m;
    return OVRO_ERR_GENERIC;
  }
  m->name = symbol;
  m->function = method;
  m->type = type;
  ovro_object **slot = nullptr;
  try {
    // Finds the existing slot or adds a null one. This is the last step that can fail and it comes
    // before the old record is freed, so an error leaves an earlier binding intact.
    slot = &c->methods.entries[symbol];
  } catch (...) {
    method_record_free(m);
    return OVRO_ERR_GENERIC;
  }
  // Binding a name again replaces the method.
  if (*slot != nullptr) {
    // Record pointers obtained earlier for this name, through find_method or hashtab_lookup, are
    // invalid from here on.
    method_record_free(reinterpret_cast<method_record *>(*slot));
  }
  *slot = &m->header;
  return OVRO_ERR_NONE;
}

OVRO_API int64_t class_register(ovro_symbol *name_space, ovro_class *c) {
  if (name_space == nullptr || c == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  try {
    // Creates the namespace's table when this is its first class.
    auto &classes = registry()[name_space];
    try {
      // Registering another class under the same name replaces the entry. The earlier class still
      // exists, and objects made from it keep working with it.
      classes[c->name_symbol] = c;
    } catch (...) {
      if (classes.empty()) {
        registry().erase(name_space); // no namespace without a class
      }
      // Passes the failure on to the outer handler, which turns it into an error code.
      throw;
    }
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  return OVRO_ERR_NONE;
}

// Answers for the "methods" key alone, with the class's own table rather than a copy. Callers can
// pass it to hashtab_lookup but must not free it.
OVRO_API void *class_extra_lookup(ovro_class *c, ovro_symbol *key) {
  if (c == nullptr || key != gensym("methods")) {
    return nullptr;
  }
  return &c->methods;
}

// On OVRO_ERR_ABSENT the output is left untouched. The object found still belongs to the table.
OVRO_API int64_t hashtab_lookup(ovro_hashtab *table, ovro_symbol *key, ovro_object **value) {
  if (table == nullptr || value == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  auto it = table->entries.find(key);
  if (it == table->entries.end()) {
    return OVRO_ERR_ABSENT;
  }
  *value = it->second;
  return OVRO_ERR_NONE;
}

OVRO_API int64_t object_addattr_parse(ovro_object *x, const char *name, ovro_symbol *, int64_t,
                                      const char *text) {
  if (x == nullptr || x->o_state == nullptr || name == nullptr || text == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  try {
    x->o_state->properties.insert_or_assign(std::string(name), std::string(text));
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  return OVRO_ERR_NONE;
}

// Uses find rather than the index operator, so looking up an unknown namespace does not create an
// empty one.
OVRO_API ovro_class *ovro_class_find(ovro_symbol *name_space, ovro_symbol *name) {
  auto ns = registry().find(name_space);
  if (ns == registry().end()) {
    return nullptr;
  }
  auto it = ns->second.find(name);
  return it != ns->second.end() ? it->second : nullptr;
}

// Constructs an instance of a class registered in the box namespace. Null means an unknown class,
// bad arguments, no memory for the atoms, or a constructor that returned null itself.
OVRO_API void *ovro_box_new(ovro_symbol *class_name, int64_t argc, const ovro_atom *argv) {
  ovro_class *c = ovro_class_find(common_symbols_gettable()->s_box, class_name);
  if (c == nullptr || c->constructor == nullptr || argc < 0 || (argc > 0 && argv == nullptr)) {
    return nullptr;
  }
  if (c->constructor_type == OVRO_T_NOTHING) {
    // The pointer is cast back to the signature implied by constructor_type; calling it through a
    // different one is undefined.
    return reinterpret_cast<void *(*)()>(c->constructor)();
  }
  // The constructor may change the atoms it is given; it gets its own copy.
  std::vector<ovro_atom> atoms;
  try {
    atoms.assign(argv, argv + argc);
  } catch (...) {
    return nullptr;
  }
  // The copied atoms are destroyed when this function returns, so a constructor that needs them
  // later has to copy them.
  return reinterpret_cast<void *(*)(ovro_symbol *, int64_t, ovro_atom *)>(c->constructor)(
      class_name, argc, atoms.data());
}

OVRO_API const char *ovro_class_name(ovro_class *c) {
  return c != nullptr ? c->name.c_str() : nullptr;
}

// A null class simply has no methods, since find_method accepts null.
OVRO_API int64_t ovro_class_has_method(ovro_class *c, const char *name) {
  return name != nullptr && ovro_internal::find_method(c, gensym(name)) != nullptr ? 1 : 0;
}

// Works like ovro_attr_property: the text stays owned by the method record, and it is lost when
// the name is bound again.
OVRO_API const char *ovro_method_property(ovro_class *c, const char *method, const char *property) {
  if (method == nullptr || property == nullptr) {
    return nullptr;
  }
  method_record *m = ovro_internal::find_method(c, gensym(method));
  if (m == nullptr) {
    return nullptr;
  }
  auto it = m->header.o_state->properties.find(property);
  return it != m->header.o_state->properties.end() ? it->second.c_str() : nullptr;
}

} // extern "C"
