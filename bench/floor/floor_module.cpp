// The floor as a module of its own, for timing whole scripts through
// ovro-host on Linux and under Wine alike: a sorvane_floor box has six
// outlets, and its "bang" fills six lists of N atoms from the host
// allocator and sends them, as the floor box of bench_messages.cpp does,
// with no arithmetic: the cost that any box sending six lists of N numbers
// pays. N is the box argument (1 to 32767).
#include "six_lists.h"

#include <ovro/ovro.h>

#include <cstdint>

namespace {

struct floor_box {
  ovro_object header;
  ovro_outlet *outlets[6];
  int32_t points;
};

ovro_class *floor_class = nullptr;

void *floor_new(ovro_symbol *, int64_t argc, ovro_atom *argv) {
  const int64_t points = argc == 1 ? atom_getlong(argv) : 0;
  if (points < 1 || points > 32767) {
    object_error(nullptr, "sorvane_floor: give the number of points, 1 to 32767");
    return nullptr;
  }
  auto *x = static_cast<floor_box *>(object_alloc(floor_class));
  if (x == nullptr) {
    return nullptr;
  }
  for (int i = 5; i >= 0; --i) {
    x->outlets[i] = outlet_new(x, nullptr);
  }
  x->points = static_cast<int32_t>(points);
  return x;
}

// Sends from right to left, as the sorvane box does. The values are
// multiples of pi/4, which print with 16 or 17 significant digits as most
// of the box's values do, so that a printed floor writes about as much text.
void floor_bang(floor_box *x) {
  send_six_lists(x->outlets, x->points,
                 [](int, int32_t i) { return (i + 1) * 0.7853981633974483; });
}

} // namespace

extern "C" OVRO_MODULE_EXPORT void ext_main(void *) {
  floor_class = class_new("sorvane_floor", reinterpret_cast<ovro_method>(floor_new), nullptr,
                          sizeof(floor_box), nullptr, OVRO_T_ATOMS, OVRO_T_NOTHING);
  if (floor_class == nullptr ||
      class_addmethod(floor_class, reinterpret_cast<ovro_method>(floor_bang), "bang",
                      OVRO_T_NOTHING) != OVRO_ERR_NONE ||
      class_register(common_symbols_gettable()->s_box, floor_class) != OVRO_ERR_NONE) {
    object_error(nullptr, "sorvane_floor: the host could not set up the class");
  }
}
