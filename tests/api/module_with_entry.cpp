// A module for the loader tests: its ext_main announces each call on the
// console and registers a class, as a real module would.
#include <ovro/ovro.h>

extern "C" OVRO_MODULE_EXPORT void ext_main(void *) {
  object_error(nullptr, "ext_main called");
  ovro_class *c =
      class_new("apimodule_probe", nullptr, nullptr, sizeof(ovro_object), nullptr, OVRO_T_NOTHING);
  class_register(common_symbols_gettable()->s_box, c);
}
