// Fuzz target: random dictionaries sent to a sorvane box with "dictionary".
// Every key the object reads may be present or not, hold one atom or an
// array, of the right kind or not; arrays may be empty, odd, long or full of
// NaN and infinities; the outlets are connected at random, so that every
// combination of computations and the zero-pole expansion runs. After each
// message the instance must be consistent; after the box is deleted and the
// dictionary unregistered, every host block must be back.
#include "fuzz_box.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace fuzz_box;

constexpr std::array<const char *, 10> keys = {
    "schema",      "response", "topology", "ripple", "numerator",
    "denominator", "gain",     "zeroes",   "poles",  "other",
};

// Array lengths: mostly short, sometimes odd or long. Many poles at many
// points take long, so long arrays come only with short lists.
size_t draw_length(FuzzedDataProvider &data, bool long_arrays) {
  switch (data.ConsumeIntegralInRange(0, long_arrays ? 3 : 2)) {
  case 0:
    return data.ConsumeIntegralInRange<size_t>(0, 3);
  case 1:
    return data.ConsumeIntegralInRange<size_t>(0, 48);
  case 2:
    return 2 * data.ConsumeIntegralInRange<size_t>(0, 24) + 1;
  default:
    return data.ConsumeIntegralInRange<size_t>(0, 4096);
  }
}

// A value of an array: numbers most of the time, so that the filter is read.
ovro_atom draw_value(FuzzedDataProvider &data) {
  ovro_atom a;
  switch (data.ConsumeIntegralInRange(0, 7)) {
  case 0:
    atom_setlong(&a, data.ConsumeIntegralInRange<int64_t>(-3, 3));
    break;
  case 1:
    atom_setlong(&a, data.ConsumeIntegral<int64_t>());
    break;
  case 2:
    atom_setsym(&a, draw_symbol(data));
    break;
  case 3:
    atom_setfloat(&a, draw_double(data));
    break;
  default:
    atom_setfloat(&a, data.ConsumeFloatingPointInRange(-2.0, 2.0));
    break;
  }
  return a;
}

ovro_dictionary *draw_dictionary(FuzzedDataProvider &data, bool long_arrays) {
  ovro_dictionary *d = ovro_dictionary_new();
  require(d != nullptr, "no dictionary could be made");
  for (const char *key : keys) {
    if (!data.ConsumeBool()) {
      continue;
    }
    ovro_symbol *symbol = gensym(key);
    const bool schema = symbol == gensym("schema");
    if (data.ConsumeBool()) { // one atom
      ovro_atom a;
      if (schema && data.ConsumeBool()) {
        atom_setsym(&a, gensym("draskel"));
      } else {
        a = data.ConsumeBool() ? draw_value(data) : draw_atom(data, nullptr);
      }
      ovro_dictionary_append_atom(d, symbol, &a);
    } else { // an array
      std::vector<ovro_atom> atoms(draw_length(data, long_arrays));
      for (ovro_atom &a : atoms) {
        a = draw_value(data);
      }
      ovro_dictionary_append_atoms(d, symbol, static_cast<int64_t>(atoms.size()), atoms.data());
    }
  }
  return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  load_module_once();
  const int64_t blocks_before = ovro_sysmem_live_blocks();
  FuzzedDataProvider data(bytes, size);

  ovro_atom numpoints[2];
  atom_setsym(&numpoints[0], gensym("@numpoints"));
  const int64_t points = draw_numpoints(data);
  atom_setlong(&numpoints[1], points);
  void *box = ovro_box_new(gensym("sorvane"), 2, numpoints);
  require(box != nullptr, "a sorvane box could not be made");
  const auto *x = static_cast<const t_sorvane *>(box);
  const bool long_arrays = expected_points(x) <= 512;
  const int64_t blocks_of_empty_box = ovro_sysmem_live_blocks();
  const auto connections = data.ConsumeIntegral<uint8_t>();
  for (int64_t outlet = 0; outlet < 6; ++outlet) {
    set_connection(box, outlet, (connections >> outlet) & 1);
  }

  ovro_symbol *name = gensym("fz_dictionary");
  const int rounds = data.ConsumeIntegralInRange(1, 3);
  for (int round = 0; round < rounds; ++round) {
    ovro_dictionary *d = draw_dictionary(data, long_arrays);
    ovro_dictionary_register(d, name);
    dictobj_release(d);
    ovro_atom a;
    atom_setsym(&a, name);
    ovro_send(box, gensym("dictionary"), 1, &a);
    check_instance(x, blocks_of_empty_box);
    if (data.ConsumeBool()) { // a biquad in between: the form switches back
      std::array<ovro_atom, 5> biquad{};
      for (ovro_atom &value : biquad) {
        atom_setfloat(&value, data.ConsumeFloatingPointInRange(-1.0, 1.0));
      }
      ovro_send(box, gensym("list"), 5, biquad.data());
      check_instance(x, blocks_of_empty_box);
    }
  }

  object_free(box);
  ovro_dictionary_unregister(name);
  require(ovro_sysmem_live_blocks() == blocks_before,
          "deleting the box and the dictionary left host blocks live");
  return 0;
}
