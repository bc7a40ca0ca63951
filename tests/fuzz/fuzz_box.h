// Shared by the fuzz targets that drive a sorvane box: loads the module once
// as the host does, draws atoms and numpoints values from the fuzzer's
// bytes, checks every list the box sends, and checks after every message
// that the instance is consistent and holds no block it does not own.
#pragma once

#include "box/sorvane.h"

#include <ovro/ovro.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace fuzz_box {

[[noreturn]] inline void fail(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void require(bool condition, const char *what) {
  if (!condition) {
    fail(what);
  }
}

// numpoints as every computation must use it.
inline int64_t expected_points(const t_sorvane *x) {
  return std::clamp<int64_t>(x->numpoints, 0, sorvane_max_points);
}

// Every list a sorvane box sends carries the list selector and one value
// per point.
inline void on_send(void *, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                    const ovro_atom *argv) {
  const auto *x = static_cast<const t_sorvane *>(ovro_outlet_owner(from));
  const int64_t outlet = ovro_outlet_index(from);
  require(outlet >= 0 && outlet < 6, "a list left an outlet that the box does not have");
  require(selector == gensym("list"), "a result was sent under another selector than list");
  require(argc == expected_points(x), "a result list does not hold numpoints values");
  require(argc == 0 || argv != nullptr, "a result list has no atoms");
  for (int64_t i = 0; i < argc; ++i) {
    require(argv[i].type == OVRO_T_FLOAT, "a result value is not a float atom");
  }
}

inline void quiet_console(void *, ovro_object *, const char *) {}

inline void load_module_once() {
  static const bool loaded = [] {
    char error[256] = {0};
    if (ovro_module_load(SORVANE_MODULE_PATH, error, sizeof error) != OVRO_ERR_NONE) {
      std::fprintf(stderr, "cannot load %s: %s\n", SORVANE_MODULE_PATH, error);
      std::abort();
    }
    ovro_console_set_handler(&quiet_console, nullptr);
    ovro_set_send_observer(&on_send, nullptr);
    return true;
  }();
  (void)loaded;
}

// The instance's own invariants, and the account: beside what the host
// holds for the box itself, the only live blocks are the instance's arrays.
inline void check_instance(const t_sorvane *x, int64_t blocks_of_empty_box) {
  require(x->numerator_count >= 0 && x->denominator_count >= 0, "a negative coefficient count");
  require(x->numerator != nullptr || x->numerator_count == 0, "a count without a numerator");
  require(x->denominator != nullptr || x->denominator_count == 0, "a count without a denominator");
  require(x->zpk_mode == 0 || x->zpk_mode == 1, "zpk_mode is neither 0 nor 1");
  require(x->zero_value_count >= 0, "a negative zero value count");
  require(x->zeroes != nullptr || x->zero_value_count == 0, "a zero count without zeroes");
  if (x->zpk_mode == 1) {
    require(x->numerator != nullptr && x->denominator != nullptr,
            "zero-pole form without coefficient arrays");
    require(x->numerator_count == x->denominator_count && x->denominator_count >= 1,
            "zero-pole form with unequal coefficient counts");
    require(x->denominator_count == 1 || x->poles != nullptr, "zero-pole form without poles");
  }
  const int64_t arrays = (x->numerator != nullptr) + (x->denominator != nullptr) +
                         (x->zeroes != nullptr) + (x->poles != nullptr);
  require(ovro_sysmem_live_blocks() == blocks_of_empty_box + arrays,
          "a host block is live that the instance does not hold");
}

// Above this many points a message is expensive: lists at the largest
// counts take most of a run's time and find nothing that smaller ones miss.
inline constexpr int64_t cheap_points = 4096;

// A numpoints value: now and then (7 times in 256) a count above
// cheap_points or beyond the largest list, otherwise the edges that matter,
// a modest count or a negative one (which counts as 0).
inline int64_t draw_numpoints(FuzzedDataProvider &data) {
  static constexpr std::array<int64_t, 7> large = {
      cheap_points + 1,
      8191,
      sorvane_max_points,
      sorvane_max_points + 1,
      65536 + 5,
      std::numeric_limits<int32_t>::max(),
      std::numeric_limits<int64_t>::max(),
  };
  static constexpr std::array<int64_t, 12> edges = {
      0,
      1,
      2,
      3,
      7,
      64,
      512,
      cheap_points,
      -1,
      -512,
      std::numeric_limits<int32_t>::min(),
      std::numeric_limits<int64_t>::min(),
  };
  if (data.ConsumeIntegral<uint8_t>() < 7) {
    return large[data.ConsumeIntegralInRange<size_t>(0, large.size() - 1)];
  }
  switch (data.ConsumeIntegralInRange(0, 2)) {
  case 0:
    return edges[data.ConsumeIntegralInRange<size_t>(0, edges.size() - 1)];
  case 1:
    return data.ConsumeIntegralInRange<int64_t>(-16, 2048);
  default:
    return data.ConsumeIntegralInRange<int64_t>(std::numeric_limits<int64_t>::min(), 0);
  }
}

// Sets a box that holds more than cheap_points back to a small count.
inline void limit_points(void *box) {
  if (expected_points(static_cast<const t_sorvane *>(box)) > cheap_points) {
    ovro_atom points;
    atom_setlong(&points, 64);
    ovro_send(box, gensym("numpoints"), 1, &points);
  }
}

// A double: the values that break arithmetic, or any bit pattern.
inline double draw_double(FuzzedDataProvider &data) {
  static constexpr std::array<double, 14> edges = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      2.0,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      1e300,
  };
  if (data.ConsumeBool()) {
    return edges[data.ConsumeIntegralInRange<size_t>(0, edges.size() - 1)];
  }
  return data.ConsumeFloatingPoint<double>();
}

inline ovro_symbol *draw_symbol(FuzzedDataProvider &data) {
  static constexpr std::array<const char *, 6> names = {"draskel",   "",           "list",
                                                        "numpoints", "dictionary", "x"};
  if (data.ConsumeBool()) {
    return gensym(names[data.ConsumeIntegralInRange<size_t>(0, names.size() - 1)]);
  }
  return gensym(data.ConsumeRandomLengthString(16).c_str());
}

// An atom of any kind a patch can send; object atoms point at the box itself
// or nowhere.
inline ovro_atom draw_atom(FuzzedDataProvider &data, void *box) {
  ovro_atom a;
  switch (data.ConsumeIntegralInRange(0, 4)) {
  case 0:
    atom_setlong(&a, data.ConsumeBool() ? draw_numpoints(data) : data.ConsumeIntegral<int64_t>());
    break;
  case 1:
    atom_setsym(&a, draw_symbol(data));
    break;
  case 2:
    atom_setobj(&a, data.ConsumeBool() ? box : nullptr);
    break;
  default:
    atom_setfloat(&a, draw_double(data));
    break;
  }
  return a;
}

inline std::vector<ovro_atom> draw_atoms(FuzzedDataProvider &data, void *box, size_t most) {
  std::vector<ovro_atom> atoms(data.ConsumeIntegralInRange<size_t>(0, most));
  for (ovro_atom &a : atoms) {
    a = draw_atom(data, box);
  }
  return atoms;
}

// A receiver that takes the lists of a connected outlet and drops them.
inline void drop_list(void *, ovro_outlet *, ovro_symbol *, int64_t, const ovro_atom *) {}

inline void set_connection(void *box, int64_t outlet, bool connected) {
  ovro_outlet *o = ovro_outlet_get(box, outlet);
  if (connected) {
    ovro_outlet_connect(o, &drop_list, nullptr);
  } else {
    ovro_outlet_disconnect(o, &drop_list, nullptr);
  }
}

} // namespace fuzz_box
