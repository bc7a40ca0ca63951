// Module entry: the Windows library entry point and ext_main, which creates
// and registers the sorvane class.
#include "box/sorvane.h"

#include <cstddef>

#ifdef _WIN32
#include <windows.h>

// The module wants no thread attach and detach notifications; all setup
// happens in ext_main.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}
#endif

namespace {

template <typename Function> ovro_method as_method(Function function) {
  return reinterpret_cast<ovro_method>(function);
}

// Flags a bound message "undocumented"; skipped when the class has no method
// table or the table has no such method. False when the flag could not be
// stored.
bool flag_undocumented(ovro_class *c, const char *message) {
  auto *methods = static_cast<ovro_hashtab *>(class_extra_lookup(c, gensym("methods")));
  if (methods == nullptr) {
    return true;
  }
  ovro_object *method = nullptr;
  hashtab_lookup(methods, gensym(message), &method);
  return method == nullptr ||
         object_addattr_parse(method, "undocumented", common_symbol_table->s_long, 0, "1") ==
             OVRO_ERR_NONE;
}

// Binds every message and the numpoints attribute with its properties;
// false when any of them could not be stored (no memory), so that no class
// with a missing method or attribute is ever registered.
bool set_up(ovro_class *c) {
  struct message {
    ovro_method method;
    const char *name;
    int32_t type;
  };
  const message messages[] = {
      {as_method(sorvane_buttertest_float), "buttertest_float", OVRO_T_NOTHING},
      {as_method(sorvane_buttertest_double), "buttertest_double", OVRO_T_NOTHING},
      {as_method(sorvane_dictionary), "dictionary", OVRO_T_SYMBOL},
      {as_method(sorvane_list), "list", OVRO_T_ATOMS},
      {as_method(sorvane_assist), "assist", OVRO_T_HOSTONLY},
  };
  for (const message &m : messages) {
    const int64_t bound = m.type == OVRO_T_NOTHING
                              ? class_addmethod(c, m.method, m.name, OVRO_T_NOTHING)
                              : class_addmethod(c, m.method, m.name, m.type, OVRO_T_NOTHING);
    if (bound != OVRO_ERR_NONE) {
      return false;
    }
  }
  if (!flag_undocumented(c, "buttertest_float") || !flag_undocumented(c, "buttertest_double")) {
    return false;
  }
  ovro_object *numpoints = attr_offset_new("numpoints", gensym("long"), 0, nullptr, nullptr,
                                           offsetof(t_sorvane, numpoints));
  return numpoints != nullptr && class_addattr(c, numpoints) == OVRO_ERR_NONE &&
         class_attr_addattr_format(c, "numpoints", "label", gensym("symbol"), 0, "s",
                                   gensym_tr("Number of Points")) == OVRO_ERR_NONE &&
         class_attr_addattr_parse(c, "numpoints", "category", gensym("symbol"), 0,
                                  str_tr("Miscellaneous")) == OVRO_ERR_NONE &&
         class_attr_addattr_parse(c, "numpoints", "basic", gensym("long"), 0, "1") == OVRO_ERR_NONE;
}

} // namespace

// Creates and registers the class; when memory runs out on the way, it says
// so and registers nothing, so the host finds no half-made class.
extern "C" OVRO_MODULE_EXPORT void ext_main(void *) {
  ovro_class *c =
      class_new("sorvane", as_method(sorvane_new), as_method(sorvane_free),
                static_cast<int64_t>(sizeof(t_sorvane)), nullptr, OVRO_T_ATOMS, OVRO_T_NOTHING);
  common_symbol_table = common_symbols_gettable();
  if (c == nullptr || !set_up(c)) {
    object_error(nullptr, "sorvane: out of memory: the class could not be set up");
    return;
  }
  sorvane_class = c;
  if (class_register(common_symbol_table->s_box, c) != OVRO_ERR_NONE) {
    sorvane_class = nullptr;
    object_error(nullptr, "sorvane: out of memory: the class could not be registered");
  }
}
