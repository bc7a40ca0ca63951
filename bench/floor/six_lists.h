// The floor's one operation, shared by the floor module and the floor box
// of the benchmark: six lists of N atoms, each taken from the host
// allocator, filled, sent and released, from the rightmost outlet to the
// leftmost, as the sorvane box sends its lists.
#pragma once

#include <ovro/ovro.h>

#include <cstdint>

// value(outlet, i) is element i of the list for that outlet; a list whose
// atoms cannot be had ends the sending.
template <typename Value>
void send_six_lists(ovro_outlet *const (&outlets)[6], int32_t n, const Value &value) {
  for (int outlet = 5; outlet >= 0; --outlet) {
    auto *atoms =
        static_cast<ovro_atom *>(sysmem_newptr(n * static_cast<int64_t>(sizeof(ovro_atom))));
    if (atoms == nullptr) {
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      atom_setfloat(&atoms[i], value(outlet, i));
    }
    outlet_list(outlets[outlet], common_symbols_gettable()->s_list, static_cast<short>(n), atoms);
    sysmem_freeptr(atoms);
  }
}
