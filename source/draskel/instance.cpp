// The life of a draskel box: constructor with its default name, destructor
// and the assistance texts of the inlet and the two outlets.
#include "draskel/draskel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ovro_class *draskel_class = nullptr;

namespace {

// Boxes named so far by default; the next default name counts on from it.
int64_t default_names_given = 0;

// "draskel-N" for the first N under which no dictionary is registered yet,
// so that two boxes without a name never write over each other's design.
ovro_symbol *default_name() {
  for (;;) {
    char text[32];
    std::snprintf(text, sizeof text, "draskel-%lld", static_cast<long long>(++default_names_given));
    ovro_symbol *name = gensym(text);
    if (name == nullptr) {
      return nullptr;
    }
    ovro_dictionary *taken = dictobj_findregistered_retain(name);
    if (taken == nullptr) {
      return name;
    }
    dictobj_release(taken);
  }
}

void copy_text(const char *message, char *text) {
  const std::size_t length =
      std::min(std::strlen(message), std::size_t{OVRO_ASSIST_BUFFER_SIZE - 1});
  std::memcpy(text, message, length);
  text[length] = '\0';
}

} // namespace

void *draskel_new(ovro_symbol *, int64_t argc, ovro_atom *argv) {
  auto *x = static_cast<t_draskel *>(object_alloc(draskel_class));
  if (x == nullptr) {
    return nullptr;
  }
  // Created right to left: each new outlet lies left of the earlier ones.
  x->out_sections = outlet_new(x, nullptr);
  x->out_dictionary = outlet_new(x, nullptr);
  attr_args_process(x, static_cast<short>(std::min<int64_t>(argc, INT16_MAX)), argv);
  if (x->name == nullptr || x->name->name[0] == '\0') {
    x->name = default_name();
  }
  if (x->out_sections == nullptr || x->out_dictionary == nullptr || x->name == nullptr) {
    object_free(x);
    return nullptr;
  }
  return x;
}

void draskel_free(t_draskel *x) { draskel_withdraw(x); }

void draskel_withdraw(t_draskel *x) {
  if (x->registered == nullptr) {
    return;
  }
  ovro_dictionary *current = dictobj_findregistered_retain(x->registered_name);
  if (current == x->registered) {
    ovro_dictionary_unregister(x->registered_name);
  }
  if (current != nullptr) {
    dictobj_release(current);
  }
  // The box's own retention, which kept the pointer from being reused.
  dictobj_release(x->registered);
  x->registered = nullptr;
  x->registered_name = nullptr;
}

void draskel_assist(t_draskel *, void *, int64_t kind, int64_t index, char *text) {
  if (kind == 1) {
    copy_text("butterworth, chebyshev1, chebyshev2, fir, sections or sos designs a filter", text);
  } else if (index == 0) {
    copy_text("dictionary NAME of the design, for sorvane", text);
  } else if (index == 1) {
    copy_text("the design's sections, b0 b1 b2 a1 a2 each", text);
  }
}
