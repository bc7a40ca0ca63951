// Message dispatch: messages sent as the patch would send them, checked
// against the argument types a method was bound with; the host's own calls of
// "assist" and of methods with pointer arguments.
#include "internal.h"

#include <vector>

namespace {

using method_nothing = void (*)(void *);
using method_symbol = void (*)(void *, ovro_symbol *);
using method_atoms = void (*)(void *, ovro_symbol *, int64_t, ovro_atom *);
using method_assist = void (*)(void *, void *, int64_t, int64_t, char *);
using method_pointers = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *,
                                  void *);

int64_t not_understood(void *x, ovro_symbol *selector) {
  ovro_internal::console_post(
      x, ovro_internal::unknown_message_text(static_cast<ovro_object *>(x)->o_class, selector->name)
             .c_str());
  return OVRO_ERR_GENERIC;
}

// Hands the message to the method bound under the selector, or to the
// attribute of that name.
int64_t deliver(void *x, ovro_symbol *selector, int64_t argc, const ovro_atom *argv) {
  auto *object = static_cast<ovro_object *>(x);
  method_record *m = ovro_internal::find_method(object->o_class, selector);
  if (m == nullptr) {
    if (attribute_record *a = ovro_internal::find_attribute(object->o_class, selector)) {
      return ovro_internal::attribute_set(x, a, argc, argv);
    }
    return not_understood(x, selector);
  }
  switch (m->type) {
  case OVRO_T_NOTHING:
    reinterpret_cast<method_nothing>(m->function)(x);
    return OVRO_ERR_NONE;
  case OVRO_T_SYMBOL:
    if (argc < 1 || argv[0].type != OVRO_T_SYMBOL || argv[0].value.s == nullptr) {
      object_error(x, "\"%s\" needs a symbol argument", selector->name);
      return OVRO_ERR_WRONG_TYPE;
    }
    reinterpret_cast<method_symbol>(m->function)(x, argv[0].value.s);
    return OVRO_ERR_NONE;
  case OVRO_T_ATOMS: {
    // The method may change the atoms it is given; it gets its own copy.
    std::vector<ovro_atom> atoms;
    try {
      atoms.assign(argv, argv + argc);
    } catch (...) {
      object_error(x, "no memory to deliver \"%s\"", selector->name);
      return OVRO_ERR_GENERIC;
    }
    reinterpret_cast<method_atoms>(m->function)(x, selector, argc, atoms.data());
    return OVRO_ERR_NONE;
  }
  default: // host-only methods are not reachable by a message
    return not_understood(x, selector);
  }
}

} // namespace

extern "C" {

OVRO_API int64_t ovro_send(void *x, ovro_symbol *selector, int64_t argc, const ovro_atom *argv) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || object->o_class == nullptr || selector == nullptr || argc < 0 ||
      (argc > 0 && argv == nullptr) || (object->o_state != nullptr && object->o_state->deleted)) {
    return OVRO_ERR_INVALID_PTR;
  }
  ovro_internal::dispatch_enter();
  const int64_t result = deliver(x, selector, argc, argv);
  ovro_internal::dispatch_leave();
  return result;
}

OVRO_API int64_t ovro_assist(void *x, int64_t kind, int64_t index, char *buffer) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || buffer == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  method_record *m = ovro_internal::find_method(object->o_class, gensym("assist"));
  if (m == nullptr || m->type != OVRO_T_HOSTONLY) {
    return OVRO_ERR_ABSENT;
  }
  reinterpret_cast<method_assist>(m->function)(x, nullptr, kind, index, buffer);
  return OVRO_ERR_NONE;
}

OVRO_API void *object_method_imp(void *x, ovro_symbol *message, void *p1, void *p2, void *p3,
                                 void *p4, void *p5, void *p6, void *p7, void *p8) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || message == nullptr) {
    return ovro_internal::error_pointer(OVRO_ERR_INVALID_PTR);
  }
  method_record *m = ovro_internal::find_method(object->o_class, message);
  if (m == nullptr) {
    return ovro_internal::error_pointer(OVRO_ERR_ABSENT);
  }
  return reinterpret_cast<method_pointers>(m->function)(x, p1, p2, p3, p4, p5, p6, p7, p8);
}

} // extern "C"
