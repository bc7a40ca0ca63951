// Objects: instance records from the host allocator with their host-side
// state, the host's own internal objects, names and retain counts.
#include "internal.h"

#include <new>
#include <utility>
#include <vector>

namespace {

int64_t dispatch_depth = 0;

std::vector<ovro_object *> &pending_frees() {
  static auto *pending = new std::vector<ovro_object *>();
  return *pending;
}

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
  std::vector<ovro_object *> pending = std::move(pending_frees());
  pending_frees().clear();
  for (ovro_object *x : pending) {
    free_now(x);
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
  if (object->o_state != nullptr && dispatch_depth > 0) {
    // A message is being handled, perhaps by this very box: it is cut off
    // now and freed when dispatch ends.
    if (!object->o_state->deleted) {
      object->o_state->deleted = true;
      ovro_internal::outlets_close(object);
      pending_frees().push_back(object);
    }
    return;
  }
  free_now(object);
}

OVRO_API void ovro_object_set_name(void *x, const char *name) {
  auto *object = static_cast<ovro_object *>(x);
  if (object != nullptr && object->o_state != nullptr) {
    object->o_state->name = name != nullptr ? name : "";
  }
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
