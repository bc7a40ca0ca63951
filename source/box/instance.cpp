// The module-wide state and the life of an instance: constructor,
// destructor and the assistance texts of the inlet and the six outlets.
#include "box/sorvane.h"

#include <algorithm>
#include <cstring>
#include <iterator>

ovro_class *sorvane_class = nullptr;
ovro_common_symbols *common_symbol_table = nullptr;

namespace {

constexpr int32_t default_numpoints = 512;

constexpr const char *outlet_texts[] = {"magnitude response", "phase response",   "phase delay",
                                        "group delay",        "impulse response", "step response"};

} // namespace

void *sorvane_new(ovro_symbol *, int64_t argc, ovro_atom *argv) {
  auto *x = static_cast<t_sorvane *>(object_alloc(sorvane_class));
  if (x == nullptr) {
    return nullptr;
  }
  // Created right to left: each new outlet lies left of the earlier ones.
  x->out_step = outlet_new(x, nullptr);
  x->out_impulse = outlet_new(x, nullptr);
  x->out_group_delay = outlet_new(x, nullptr);
  x->out_phase_delay = outlet_new(x, nullptr);
  x->out_phase = outlet_new(x, nullptr);
  x->out_magnitude = outlet_new(x, nullptr);
  // A box without all six outlets would send its lists on the wrong ones.
  if (x->out_step == nullptr || x->out_impulse == nullptr || x->out_group_delay == nullptr ||
      x->out_phase_delay == nullptr || x->out_phase == nullptr || x->out_magnitude == nullptr) {
    object_free(x);
    return nullptr;
  }
  attr_args_process(x, static_cast<short>(argc), argv);
  if (x->numpoints == 0) {
    x->numpoints = default_numpoints;
  }
  return x;
}

void sorvane_free(t_sorvane *x) {
  sorvane_clear_coefficients(x);
  if (x->zeroes != nullptr) {
    sysmem_freeptr(x->zeroes);
  }
  if (x->poles != nullptr) {
    sysmem_freeptr(x->poles);
  }
}

void sorvane_assist(t_sorvane *, void *, int64_t kind, int64_t index, char *text) {
  const char *message = nullptr;
  if (kind == 1) {
    message = "bang generates filter responses";
  } else if (index >= 0 && index < static_cast<int64_t>(std::size(outlet_texts))) {
    message = outlet_texts[index];
  }
  if (message == nullptr) {
    return;
  }
  const std::size_t length =
      std::min(std::strlen(message), std::size_t{OVRO_ASSIST_BUFFER_SIZE - 1});
  std::memcpy(text, message, length);
  text[length] = '\0';
}
