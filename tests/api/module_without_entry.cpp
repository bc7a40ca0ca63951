// A library for the loader tests that exports something, but no ext_main.
#include <ovro/ovro.h>

extern "C" OVRO_MODULE_EXPORT int not_an_entry(void) { return 1; }
