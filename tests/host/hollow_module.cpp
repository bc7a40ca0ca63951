// A module for the host tests whose ext_main registers no class, so that
// "new BOX hollow" finds the file but not the class.
#include <ovro/ovro.h>

extern "C" OVRO_MODULE_EXPORT void ext_main(void *) {}
