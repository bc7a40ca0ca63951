// Objects: instance records from the host allocator with their host-side
// state, the host's own internal objects, names and retain counts.
#include "internal.h"

#include <new>

namespace {

int64_t dispatch_depth = 0;

// Boxes deleted while a message was handled, in order of deletion, linked
// through their state so that deleting never needs memory.
ovro_object *pending_first = nullptr;
ovro_object *pending_last = nullptr;

void free_now(ovro_object *x) {
  ovro_class *c = x->o_class;
  if (c != nullptr && c->destructor != nullptr) {
    reinterpret_cast<void (*)(void *)>(c->destructor)(x);
  }
  if (x->o_state != nullptr) {
    ovro_internal::outlets_release(x);
    ovro_internal::host_object_clear(x);
  }
  sysmem_freeptr(x);
}

} // namespace

namespace ovro_internal {

void dispatch_enter() { ++dispatch_depth; }

void dispatch_leave() {
  if (--dispatch_depth > 0) {
    return;
  }
  ovro_object *x = pending_first;
  pending_first = nullptr;
  pending_last = nullptr;
  while (x != nullptr) {
    ovro_object *next = x->o_state->next_pending;
    free_now(x);
    x = next;
  }
}

void *error_pointer(int64_t code) { return reinterpret_cast<void *>(static_cast<intptr_t>(code)); }

bool host_object_init(ovro_object *x, ovro_class *c, void (*release)(ovro_object *x)) {
  x->o_class = c;
  x->o_state = new (std::nothrow) ovro_object_state();
  if (x->o_state == nullptr) {
    return false;
  }
  x->o_state->release = release;
  return true;
}

void host_object_clear(ovro_object *x) {
  delete x->o_state;
  x->o_state = nullptr;
}

} // namespace ovro_internal

extern "C" {

OVRO_API void *object_alloc(ovro_class *c) {
  if (c == nullptr || c->size < static_cast<int64_t>(sizeof(ovro_object))) {
    return nullptr;
  }
  auto *x = static_cast<ovro_object *>(sysmem_newptrclear(c->size));
  if (x == nullptr) {
    return nullptr;
  }
  x->o_class = c;
  x->o_state = new (std::nothrow) ovro_object_state();
  if (x->o_state == nullptr) {
    sysmem_freeptr(x);
    return nullptr;
  }
  return x;
}

OVRO_API void object_free(void *x) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr) {
    return;
  }
  if (object->o_state != nullptr && object->o_state->release != nullptr) {
    object->o_state->release(object);
    return;
  }
  if (object->o_state != nullptr && object->o_state->deleted) {
    return; // freed already by the end of the dispatch that deleted it
  }
  if (object->o_state != nullptr && dispatch_depth > 0) {
    // A message is being handled, perhaps by this very box: it is cut off
    // now and freed when dispatch ends.
    object->o_state->deleted = true;
    ovro_internal::outlets_close(object);
    if (pending_last != nullptr) {
      pending_last->o_state->next_pending = object;
    } else {
      pending_first = object;
    }
    pending_last = object;
    return;
  }
  free_now(object);
}

OVRO_API int64_t ovro_object_set_name(void *x, const char *name) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || object->o_state == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  try {
    object->o_state->name = name != nullptr ? name : "";
  } catch (...) {
    return OVRO_ERR_GENERIC;
  }
  return OVRO_ERR_NONE;
}

OVRO_API const char *ovro_object_name(void *x) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr) {
    return nullptr;
  }
  if (object->o_state != nullptr && !object->o_state->name.empty()) {
    return object->o_state->name.c_str();
  }
  return object->o_class != nullptr ? object->o_class->name.c_str() : nullptr;
}

OVRO_API int64_t ovro_object_retain_count(void *x) {
  auto *object = static_cast<ovro_object *>(x);
  if (object == nullptr || object->o_state == nullptr) {
    return OVRO_ERR_INVALID_PTR;
  }
  return object->o_state->retain_count;
}

} // extern "C"
