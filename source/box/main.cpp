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
// table or the table has no such method.
void flag_undocumented(ovro_class *c, const char *message) {
  auto *methods = static_cast<ovro_hashtab *>(class_extra_lookup(c, gensym("methods")));
  if (methods == nullptr) {
    return;
  }
  ovro_object *method = nullptr;
  hashtab_lookup(methods, gensym(message), &method);
  if (method != nullptr) {
    object_addattr_parse(method, "undocumented", common_symbol_table->s_long, 0, "1");
  }
}

} // namespace

extern "C" OVRO_MODULE_EXPORT void ext_main(void *) {
  ovro_class *c =
      class_new("sorvane", as_method(sorvane_new), as_method(sorvane_free),
                static_cast<int64_t>(sizeof(t_sorvane)), nullptr, OVRO_T_ATOMS, OVRO_T_NOTHING);
  common_symbol_table = common_symbols_gettable();

  class_addmethod(c, as_method(sorvane_buttertest_float), "buttertest_float", OVRO_T_NOTHING);
  flag_undocumented(c, "buttertest_float");
  class_addmethod(c, as_method(sorvane_buttertest_double), "buttertest_double", OVRO_T_NOTHING);
  flag_undocumented(c, "buttertest_double");
  class_addmethod(c, as_method(sorvane_dictionary), "dictionary", OVRO_T_SYMBOL, OVRO_T_NOTHING);
  class_addmethod(c, as_method(sorvane_list), "list", OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(c, as_method(sorvane_assist), "assist", OVRO_T_HOSTONLY, OVRO_T_NOTHING);

  ovro_object *numpoints = attr_offset_new("numpoints", gensym("long"), 0, nullptr, nullptr,
                                           offsetof(t_sorvane, numpoints));
  class_addattr(c, numpoints);
  class_attr_addattr_format(c, "numpoints", "label", gensym("symbol"), 0, "s",
                            gensym_tr("Number of Points"));
  class_attr_addattr_parse(c, "numpoints", "category", gensym("symbol"), 0,
                           str_tr("Miscellaneous"));
  class_attr_addattr_parse(c, "numpoints", "basic", gensym("long"), 0, "1");

  sorvane_class = c;
  class_register(common_symbol_table->s_box, c);
}
