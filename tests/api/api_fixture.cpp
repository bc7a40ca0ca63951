// The "apiprobe" test class: its methods record what reached them.
#include "api_fixture.h"

#include <cstddef>
#include <cstdio>

namespace {

// Defines a test class whose message handlers log each call in one shared list, so that what was
// sent can be compared with what arrived. probe_class builds and registers the class on its first
// call, and probe_new allocates from it, makes two outlets and applies the creation arguments. The
// handlers go through record, which copies the atoms and the selector's name, so an entry does not
// depend on the sender's array. The list and the count of frees are static, shared by all objects.
void record(const char *method, ovro_symbol *selector, int64_t argc, const ovro_atom *argv) {
  probe_calls().push_back({method, selector != nullptr ? selector->name : "",
                           std::vector<ovro_atom>(argv, argv + argc)});
}

void probe_bang(probe *) { record("bang", nullptr, 0, nullptr); }

void probe_open(probe *, ovro_symbol *s) { record("open", s, 0, nullptr); }

void probe_anything(probe *, ovro_symbol *s, int64_t argc, ovro_atom *argv) {
  // Must come before the overwrite below, so that the entry keeps the atoms as they arrived.
  record("anything", s, argc, argv);
  // Overwrites what it was given: the sender's atoms must not change.
  for (int64_t i = 0; i < argc; ++i) {
    atom_setlong(&argv[i], -1);
  }
}

void probe_assist(probe *, void *box, int64_t kind, int64_t index, char *text) {
  // Kind 1 is an inlet and any other value an outlet: kind 1, index 0 and a non-null box give
  // "inlet 0 with box". Longer text is cut to the buffer size.
  std::snprintf(text, OVRO_ASSIST_BUFFER_SIZE, "%s %lld%s", kind == 1 ? "inlet" : "outlet",
                static_cast<long long>(index), box == nullptr ? "" : " with box");
}

// Sends its atoms on the right outlet, then on the left one, then writes to
// the record: a box deleted by a receiver must still be there for it.
void probe_emit(probe *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  outlet_list(x->first_made, gensym("list"), static_cast<short>(argc), argv);
  outlet_list(x->second_made, gensym("list"), static_cast<short>(argc), argv);
  x->count = static_cast<int32_t>(argc);
  record("emit", nullptr, argc, argv);
}

void probe_hidden(probe *) { record("hidden", nullptr, 0, nullptr); }

void *probe_new(ovro_symbol *, int64_t argc, ovro_atom *argv) {
  auto *x = static_cast<probe *>(object_alloc(probe_class()));
  if (x == nullptr) {
    return nullptr;
  }
  x->first_made = outlet_new(x, nullptr);
  x->second_made = outlet_new(x, nullptr);
  attr_args_process(x, static_cast<short>(argc), argv);
  return x;
}

void probe_free(probe *) { ++probe_frees(); }

// The cast drops the handler's signature, so the compiler can't check it against the argument
// types listed at registration; the two have to be kept in step by hand.
template <typename F> ovro_method method(F f) { return reinterpret_cast<ovro_method>(f); }

} // namespace

// Returned by reference, so a caller can read the list and also empty it between checks.
std::vector<probe_call> &probe_calls() {
  static std::vector<probe_call> calls;
  return calls;
}

int64_t &probe_frees() {
  static int64_t frees = 0;
  return frees;
}

ovro_class *probe_class() {
  // The static's initialiser runs once, so later calls return the same class without registering
  // it again.
  static ovro_class *c = [] {
    ovro_class *made = class_new("apiprobe", method(probe_new), method(probe_free), sizeof(probe),
                                 nullptr, OVRO_T_ATOMS, OVRO_T_NOTHING);
    class_addmethod(made, method(probe_bang), "bang", OVRO_T_NOTHING);
    class_addmethod(made, method(probe_open), "open", OVRO_T_SYMBOL, OVRO_T_NOTHING);
    // Bound to "list" but logged as "anything", which is the name to look for in the record.
    class_addmethod(made, method(probe_anything), "list", OVRO_T_ATOMS, OVRO_T_NOTHING);
    class_addmethod(made, method(probe_emit), "emit", OVRO_T_ATOMS, OVRO_T_NOTHING);
    class_addmethod(made, method(probe_assist), "assist", OVRO_T_HOSTONLY, OVRO_T_NOTHING);
    class_addmethod(made, method(probe_hidden), "hidden", OVRO_T_HOSTONLY, OVRO_T_NOTHING);
    class_addattr(made, attr_offset_new("count", gensym("long"), 0, nullptr, nullptr,
                                        offsetof(probe, count)));
    class_addattr(made, attr_offset_new("gain", gensym("float64"), 0, nullptr, nullptr,
                                        offsetof(probe, gain)));
    class_addattr(made, attr_offset_new("mode", gensym("symbol"), 0, nullptr, nullptr,
                                        offsetof(probe, mode)));
    class_register(common_symbols_gettable()->s_box, made);
    return made;
  }();
  return c;
}
