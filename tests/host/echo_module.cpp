// A tiny module built only for the host tests. Class "echo" has two outlets
// and a long attribute "offset":
//   list ATOMS          outlet 1: the atom count; then outlet 0: the atoms,
//                       numbers raised by offset (longs stay longs)
//   tag ATOMS           outlet 0: the atoms under the selector "tag"
//   special             outlet 0: inf -inf nan 1 0.1 -0 1e+300 as floats
//   empty               outlet 0: a list of no atoms
//   fail ATOMS          a console error naming the atom count
//   ignore ATOMS        nothing at all, as a box does with input it ignores
//   wait MS             sleeps that many milliseconds, then outlet 0: MS (a
//                       statement that runs long, for the still-running notes)
//   readdict NAME KEYS  outlet 0, per key: the key as selector, its atoms
// A first box argument "refuse" makes the constructor return null; the
// destructor posts "freed", so that tests can see it run.
#include <ovro/ovro.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct t_echo {
  ovro_object header;
  ovro_outlet *out_atoms; // outlet 0
  ovro_outlet *out_count; // outlet 1
  int32_t offset;
};

ovro_class *echo_class = nullptr;

void *echo_new(ovro_symbol *, int64_t argc, ovro_atom *argv) {
  if (argc > 0 && atom_getsym(&argv[0]) == gensym("refuse")) {
    return nullptr;
  }
  auto *x = static_cast<t_echo *>(object_alloc(echo_class));
  if (x == nullptr) {
    return nullptr;
  }
  // Each new outlet goes left of the earlier ones.
  x->out_count = outlet_new(x, nullptr);
  x->out_atoms = outlet_new(x, nullptr);
  attr_args_process(x, static_cast<short>(argc), argv);
  return x;
}

void echo_free(t_echo *x) { object_error(x, "freed"); }

void send_atoms(ovro_outlet *outlet, ovro_symbol *selector, std::vector<ovro_atom> &atoms) {
  outlet_list(outlet, selector, static_cast<short>(atoms.size()), atoms.data());
}

void echo_list(t_echo *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  ovro_atom count;
  atom_setlong(&count, argc);
  outlet_list(x->out_count, common_symbols_gettable()->s_list, 1, &count);

  std::vector<ovro_atom> atoms(argv, argv + argc);
  for (ovro_atom &atom : atoms) {
    if (atom.type == OVRO_T_LONG) {
      atom_setlong(&atom, atom.value.l + x->offset);
    } else if (atom.type == OVRO_T_FLOAT) {
      atom_setfloat(&atom, atom.value.f + x->offset);
    }
  }
  send_atoms(x->out_atoms, common_symbols_gettable()->s_list, atoms);
}

void echo_tag(t_echo *x, ovro_symbol *selector, int64_t argc, ovro_atom *argv) {
  std::vector<ovro_atom> atoms(argv, argv + argc);
  send_atoms(x->out_atoms, selector, atoms);
}

void echo_special(t_echo *x) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           1.0,
                           0.1,
                           -0.0,
                           1e300};
  std::vector<ovro_atom> atoms(std::size(values));
  for (size_t i = 0; i < atoms.size(); ++i) {
    atom_setfloat(&atoms[i], values[i]);
  }
  send_atoms(x->out_atoms, common_symbols_gettable()->s_list, atoms);
}

void echo_empty(t_echo *x) {
  outlet_list(x->out_atoms, common_symbols_gettable()->s_list, 0, nullptr);
}

void echo_fail(t_echo *x, ovro_symbol *, int64_t argc, ovro_atom *) {
  object_error(x, "failed with %d words", static_cast<int>(argc));
}

void echo_ignore(t_echo *, ovro_symbol *, int64_t, ovro_atom *) {}

void echo_wait(t_echo *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  const int64_t milliseconds = argc > 0 ? atom_getlong(&argv[0]) : 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  ovro_atom waited;
  atom_setlong(&waited, milliseconds);
  outlet_list(x->out_atoms, common_symbols_gettable()->s_list, 1, &waited);
}

void echo_readdict(t_echo *x, ovro_symbol *, int64_t argc, ovro_atom *argv) {
  if (argc < 1) {
    object_error(x, "readdict needs a dictionary name");
    return;
  }
  ovro_symbol *name = atom_getsym(&argv[0]);
  ovro_dictionary *dictionary = dictobj_findregistered_retain(name);
  if (dictionary == nullptr) {
    object_error(x, "no dictionary %s", name->name);
    return;
  }
  for (int64_t i = 1; i < argc; ++i) {
    ovro_symbol *key = atom_getsym(&argv[i]);
    int32_t count = 0;
    ovro_atom *atoms = nullptr;
    if (dictionary_getatoms(dictionary, key, &count, &atoms) != OVRO_ERR_NONE) {
      object_error(x, "no key %s", key->name);
      continue;
    }
    outlet_list(x->out_atoms, key, static_cast<short>(count), atoms);
  }
  dictobj_release(dictionary);
}

using method = ovro_method;

} // namespace

extern "C" OVRO_MODULE_EXPORT void ext_main(void *) {
  ovro_class *c =
      class_new("echo", reinterpret_cast<method>(echo_new), reinterpret_cast<method>(echo_free),
                sizeof(t_echo), nullptr, OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_list), "list", OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_tag), "tag", OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_special), "special", OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_empty), "empty", OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_fail), "fail", OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_ignore), "ignore", OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_wait), "wait", OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(c, reinterpret_cast<method>(echo_readdict), "readdict", OVRO_T_ATOMS,
                  OVRO_T_NOTHING);
  class_addattr(c, attr_offset_new("offset", common_symbols_gettable()->s_long, 0, nullptr, nullptr,
                                   offsetof(t_echo, offset)));
  class_register(common_symbols_gettable()->s_box, c);
  echo_class = c;
}
