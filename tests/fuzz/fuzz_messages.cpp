// Fuzz target: a sequence of random messages to a sorvane box, as a patch
// could send them: the object's own selectors and others, atoms of every
// kind and count, numpoints from the edges of its range and beyond (at most
// one message an input at more than a few thousand points),
// connections made and broken, help requests, and boxes deleted and made
// again; now and then one host allocation of a message fails. After every
// message the instance must be consistent; after the last, deleting the box
// must give back every host block.
#include "fuzz_box.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace fuzz_box;

// Registered once: one dictionary of each form, and one of neither.
void register_dictionary(const char *name, bool coefficients, bool zero_pole) {
  ovro_dictionary *d = ovro_dictionary_new();
  ovro_atom a;
  atom_setsym(&a, gensym("draskel"));
  ovro_dictionary_append_atom(d, gensym("schema"), &a);
  if (coefficients) {
    std::array<ovro_atom, 3> values{};
    atom_setfloat(&values[0], 0.25);
    atom_setlong(&values[1], 2);
    atom_setfloat(&values[2], 0.25);
    ovro_dictionary_append_atoms(d, gensym("numerator"), 3, values.data());
    atom_setfloat(&values[1], -0.5);
    atom_setlong(&values[0], 1);
    ovro_dictionary_append_atoms(d, gensym("denominator"), 2, values.data());
  }
  if (zero_pole) {
    atom_setfloat(&a, 0.5);
    ovro_dictionary_append_atom(d, gensym("gain"), &a);
    std::array<ovro_atom, 4> roots{};
    atom_setfloat(&roots[0], -1.0);
    atom_setfloat(&roots[1], 0.0);
    atom_setfloat(&roots[2], 0.3);
    atom_setfloat(&roots[3], 0.4);
    ovro_dictionary_append_atoms(d, gensym("zeroes"), 2, roots.data());
    ovro_dictionary_append_atoms(d, gensym("poles"), 4, roots.data());
  }
  ovro_dictionary_register(d, gensym(name));
  dictobj_release(d);
}

constexpr std::array<const char *, 4> dictionary_names = {"fz_coefficients", "fz_zero_pole",
                                                          "fz_both", "fz_neither"};

void register_dictionaries_once() {
  static const bool registered = [] {
    register_dictionary(dictionary_names[0], true, false);
    register_dictionary(dictionary_names[1], false, true);
    register_dictionary(dictionary_names[2], true, true);
    register_dictionary(dictionary_names[3], false, false);
    return true;
  }();
  (void)registered;
}

constexpr std::array<const char *, 12> selectors = {
    "list",
    "dictionary",
    "buttertest_float",
    "buttertest_double",
    "numpoints",
    "assist",
    "bang",
    "int",
    "float",
    "anything",
    "set",
    "getatoms64",
};

struct Box {
  void *box = nullptr;
  int64_t blocks_of_empty_box = 0;
};

Box make_box(FuzzedDataProvider &data) {
  std::vector<ovro_atom> args;
  if (data.ConsumeBool()) {
    ovro_atom name;
    atom_setsym(&name, gensym("@numpoints"));
    args.push_back(name);
    if (data.ConsumeBool()) {
      ovro_atom points;
      atom_setlong(&points, draw_numpoints(data));
      args.push_back(points);
    }
  }
  std::vector<ovro_atom> more = draw_atoms(data, nullptr, 3);
  args.insert(args.end(), more.begin(), more.end());
  Box b;
  b.box = ovro_box_new(gensym("sorvane"), static_cast<int64_t>(args.size()), args.data());
  require(b.box != nullptr, "a sorvane box could not be made");
  const auto *x = static_cast<const t_sorvane *>(b.box);
  require(x->numerator == nullptr && x->denominator == nullptr && x->zpk_mode == 0,
          "a new box holds a filter");
  b.blocks_of_empty_box = ovro_sysmem_live_blocks();
  return b;
}

// Whether a message of this kind can compute lists.
bool computes(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 6; }

// Sends one message drawn from the data. At most one message of an input
// computes at more than cheap_points: once it has run, the box gets a
// small count back after every message.
void send_message(FuzzedDataProvider &data, Box &b, bool &many_points_spent) {
  const int kind = data.ConsumeIntegralInRange(0, 7);
  // Now and then one host allocation of the message fails.
  const bool failing = kind != 7 && data.ConsumeIntegralInRange(0, 3) == 0;
  if (failing) {
    ovro_sysmem_fail_request(data.ConsumeIntegralInRange(1, 32));
  }
  switch (kind) {
  case 0: { // any selector with any atoms
    const char *selector = selectors[data.ConsumeIntegralInRange<size_t>(0, selectors.size() - 1)];
    const std::vector<ovro_atom> atoms = draw_atoms(data, b.box, 8);
    ovro_send(b.box, gensym(selector), static_cast<int64_t>(atoms.size()), atoms.data());
    break;
  }
  case 1: { // a list of five, the one the object reads
    std::vector<ovro_atom> atoms(5);
    for (ovro_atom &a : atoms) {
      if (data.ConsumeBool()) {
        atom_setfloat(&a, draw_double(data));
      } else {
        a = draw_atom(data, b.box);
      }
    }
    ovro_send(b.box, gensym("list"), 5, atoms.data());
    break;
  }
  case 2: { // a dictionary by name: registered ones or not
    ovro_atom name;
    if (data.ConsumeBool()) {
      atom_setsym(&name, gensym(dictionary_names[data.ConsumeIntegralInRange<size_t>(
                             0, dictionary_names.size() - 1)]));
    } else {
      name = draw_atom(data, b.box);
    }
    ovro_send(b.box, gensym("dictionary"), 1, &name);
    break;
  }
  case 3: { // numpoints, usually a number
    ovro_atom value;
    if (data.ConsumeBool()) {
      atom_setlong(&value, draw_numpoints(data));
    } else {
      value = draw_atom(data, b.box);
    }
    ovro_send(b.box, gensym("numpoints"), data.ConsumeBool() ? 1 : 0, &value);
    break;
  }
  case 4:
    set_connection(b.box, data.ConsumeIntegralInRange(0, 5), data.ConsumeBool());
    break;
  case 5: { // the host's help request, any kind and index
    std::array<char, OVRO_ASSIST_BUFFER_SIZE> text{};
    text.back() = '\x7f';
    ovro_assist(b.box, data.ConsumeIntegral<int64_t>() % 3, data.ConsumeIntegral<int64_t>(),
                text.data());
    require(text.back() == '\x7f', "the help text ran to the end of the host's buffer");
    break;
  }
  case 6:
    ovro_send(b.box, gensym(data.ConsumeBool() ? "buttertest_double" : "buttertest_float"), 0,
              nullptr);
    break;
  default: // the box is deleted and made again
    object_free(b.box);
    b = make_box(data);
    break;
  }
  ovro_sysmem_fail_request(0);
  const auto *x = static_cast<const t_sorvane *>(b.box);
  check_instance(x, b.blocks_of_empty_box);
  if (expected_points(x) > cheap_points && (computes(kind) || many_points_spent)) {
    many_points_spent = true;
    limit_points(b.box);
    check_instance(x, b.blocks_of_empty_box);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  load_module_once();
  register_dictionaries_once();
  const int64_t blocks_before = ovro_sysmem_live_blocks();
  FuzzedDataProvider data(bytes, size);
  Box b = make_box(data);
  bool many_points_spent = false;
  for (int message = 0; message < 64 && data.remaining_bytes() > 0; ++message) {
    send_message(data, b, many_points_spent);
  }
  object_free(b.box);
  require(ovro_sysmem_live_blocks() == blocks_before, "deleting the box left host blocks live");
  return 0;
}
