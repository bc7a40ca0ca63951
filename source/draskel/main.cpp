// Module entry of the draskel design box: the Windows library entry point
// and ext_main, which creates and registers the draskel class.
#include "draskel/draskel.h"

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

struct message_binding {
  const char *name;
  ovro_method method;
};

// Binds every message and the name attribute; false at the first step that
// the host refused.
bool set_up_class(ovro_class *c, ovro_common_symbols *symbols) {
  const message_binding messages[] = {
      {"butterworth", as_method(draskel_butterworth)},
      {"chebyshev1", as_method(draskel_chebyshev1)},
      {"chebyshev2", as_method(draskel_chebyshev2)},
      {"fir", as_method(draskel_fir)},
      {"sections", as_method(draskel_sections)},
      {"sos", as_method(draskel_sos)},
  };
  for (const message_binding &message : messages) {
    if (class_addmethod(c, message.method, message.name, OVRO_T_ATOMS, OVRO_T_NOTHING) !=
        OVRO_ERR_NONE) {
      return false;
    }
  }
  if (class_addmethod(c, as_method(draskel_assist), "assist", OVRO_T_HOSTONLY, OVRO_T_NOTHING) !=
      OVRO_ERR_NONE) {
    return false;
  }
  ovro_object *name =
      attr_offset_new("name", symbols->s_symbol, 0, nullptr, nullptr, offsetof(t_draskel, name));
  return name != nullptr && class_addattr(c, name) == OVRO_ERR_NONE &&
         class_attr_addattr_parse(c, "name", "label", symbols->s_symbol, 0,
                                  str_tr("Dictionary Name")) == OVRO_ERR_NONE &&
         class_register(symbols->s_box, c) == OVRO_ERR_NONE;
}

} // namespace

extern "C" OVRO_MODULE_EXPORT void ext_main(void *) {
  ovro_class *c =
      class_new("draskel", as_method(draskel_new), as_method(draskel_free),
                static_cast<int64_t>(sizeof(t_draskel)), nullptr, OVRO_T_ATOMS, OVRO_T_NOTHING);
  // The class stays unregistered and unused when a step fails: no box of a
  // half-made class can be created.
  ovro_common_symbols *symbols = common_symbols_gettable();
  if (c == nullptr || symbols == nullptr) {
    object_error(nullptr, "draskel: the host could not create the class; draskel is not loaded");
    return;
  }
  draskel_class = c;
  if (!set_up_class(c, symbols)) {
    draskel_class = nullptr;
    object_error(nullptr, "draskel: the host refused to set up the class; draskel is not loaded");
  }
}
