// Fuzz target: random messages to a draskel design box: its six design
// messages with words and numbers drawn near what they accept (responses,
// windows, whole and fractional numbers, the edges of the ranges, infinities
// and NaN) and far from it, other selectors, renames, deletion; now and then
// one host allocation of a message fails. After every message the box has
// either reported one error and changed nothing (no send, the same
// dictionary under its name) or registered a dictionary that a sorvane box
// can read as it is meant: both coefficient arrays of one length, and with
// the zero-pole form as many zeroes as poles and poles / 2 + 1 coefficients;
// it has sent five-number sections and then "dictionary NAME". A box holds
// one dictionary at a time, under its name; deleting the box gives back
// every host block and its dictionary.
#include "draskel/draskel.h"

#include <ovro/ovro.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

void require(bool condition, const char *what) {
  if (!condition) {
    fail(what);
  }
}

struct Record {
  int64_t errors = 0;
  int64_t sends = 0;
  int64_t outlet = -1;
  ovro_symbol *selector = nullptr;
  ovro_symbol *name = nullptr; // of the last "dictionary NAME"
};

Record record;

void on_send(void *, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
             const ovro_atom *argv) {
  ++record.sends;
  record.outlet = ovro_outlet_index(from);
  record.selector = selector;
  if (record.outlet == 1) {
    require(selector == gensym("list") && argc == 5, "a section is not a list of five");
    for (int64_t i = 0; i < argc; ++i) {
      require(argv[i].type == OVRO_T_FLOAT, "a section value is not a float");
    }
  } else {
    require(record.outlet == 0 && selector == gensym("dictionary") && argc == 1 &&
                argv[0].type == OVRO_T_SYMBOL,
            "outlet 0 sent other than dictionary NAME");
    record.name = argv[0].value.s;
  }
}

void on_console(void *, ovro_object *, const char *) { ++record.errors; }

void load_module_once() {
  static const bool loaded = [] {
    char error[256] = {0};
    if (ovro_module_load(DRASKEL_MODULE_PATH, error, sizeof error) != OVRO_ERR_NONE) {
      std::fprintf(stderr, "cannot load %s: %s\n", DRASKEL_MODULE_PATH, error);
      std::abort();
    }
    ovro_console_set_handler(&on_console, nullptr);
    ovro_set_send_observer(&on_send, nullptr);
    return true;
  }();
  (void)loaded;
}

constexpr std::array<const char *, 8> selectors = {
    "butterworth", "chebyshev1", "chebyshev2", "fir", "sections", "sos", "list", "name"};
constexpr std::array<const char *, 12> words = {"lowpass", "highpass",    "bandpass", "bandstop",
                                                "allpass", "rectangular", "bartlett", "hann",
                                                "hamming", "blackman",    "kaiser",   ""};
constexpr std::array<const char *, 3> names = {"fz_design", "fz_other", "fz_design"};

ovro_atom draw_atom(FuzzedDataProvider &data) {
  ovro_atom atom;
  switch (data.ConsumeIntegralInRange(0, 9)) {
  case 0:
  case 1:
    atom_setsym(&atom, gensym(words[data.ConsumeIntegralInRange<size_t>(0, words.size() - 1)]));
    break;
  case 2:
  case 3: // whole numbers around orders and tap counts; long or float
    if (data.ConsumeBool()) {
      atom_setlong(&atom, data.ConsumeIntegralInRange<int64_t>(-2, 70));
    } else {
      atom_setfloat(&atom, data.ConsumeIntegralInRange(-2, 70));
    }
    break;
  case 4: {
    constexpr std::array<double, 10> edges = {0.0,
                                              1.0,
                                              -0.0,
                                              1e-300,
                                              1.0 - 1e-16,
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::quiet_NaN(),
                                              1e300,
                                              std::numeric_limits<double>::denorm_min()};
    atom_setfloat(&atom, edges[data.ConsumeIntegralInRange<size_t>(0, edges.size() - 1)]);
    break;
  }
  case 5:
    atom_setlong(&atom, data.ConsumeIntegral<int64_t>());
    break;
  case 6:
    atom_setobj(&atom, nullptr);
    break;
  default: // fractions of half the sample rate, ripples, betas and coefficients
    atom_setfloat(&atom, data.ConsumeFloatingPointInRange(-2.0, 100.0) *
                             (data.ConsumeBool() ? 0.01 : 1.0));
    break;
  }
  return atom;
}

ovro_atom number(double value) {
  ovro_atom atom;
  atom_setfloat(&atom, value);
  return atom;
}

// A message of the selector's own form, so that designs run: the words in
// their places and the numbers mostly in range; one atom may then be
// replaced by any other.
std::vector<ovro_atom> draw_well_formed(FuzzedDataProvider &data, size_t kind) {
  std::vector<ovro_atom> atoms;
  ovro_atom word;
  const auto fraction = [&] { return number(data.ConsumeFloatingPointInRange(0.0, 1.0)); };
  if (kind <= 3) {
    atom_setsym(&word, gensym(words[data.ConsumeIntegralInRange<size_t>(0, 3)]));
    atoms.push_back(word);
    ovro_atom order;
    atom_setlong(&order, data.ConsumeIntegralInRange<int64_t>(1, kind == 3 ? 70 : 66));
    atoms.push_back(order);
    if (kind == 1 || kind == 2) {
      atoms.push_back(number(data.ConsumeFloatingPointInRange(0.0, 120.0)));
    }
    if (kind == 3) {
      atom_setsym(&word, gensym(words[data.ConsumeIntegralInRange<size_t>(5, 10)]));
      atoms.push_back(word);
      if (word.value.s == gensym("kaiser") && data.ConsumeBool()) {
        atoms.push_back(number(data.ConsumeFloatingPointInRange(0.0, 20.0)));
      }
    }
    atoms.push_back(fraction());
    if (data.ConsumeBool()) {
      atoms.push_back(fraction());
    }
  } else {
    const size_t width = kind == 4 ? 5 : 6;
    const size_t count = width * data.ConsumeIntegralInRange<size_t>(1, 6);
    for (size_t i = 0; i < count; ++i) {
      atoms.push_back(number(data.ConsumeFloatingPointInRange(-2.0, 2.0)));
    }
  }
  if (data.ConsumeIntegralInRange(0, 3) == 0) {
    atoms[data.ConsumeIntegralInRange<size_t>(0, atoms.size() - 1)] = draw_atom(data);
  }
  return atoms;
}

struct Entries {
  bool found = false;
  bool zero_pole = false;
  int64_t numerator = 0, denominator = 0, zeroes = 0, poles = 0;
  double first_denominator = 0;
};

int64_t array_count(ovro_dictionary *d, const char *key, double *first = nullptr) {
  int32_t argc = 0;
  ovro_atom *argv = nullptr;
  if (dictionary_getatoms(d, gensym(key), &argc, &argv) != OVRO_ERR_NONE) {
    return -1;
  }
  for (int32_t i = 0; i < argc; ++i) {
    require(argv[i].type == OVRO_T_FLOAT, "a dictionary value is not a float");
  }
  if (first != nullptr && argc > 0) {
    *first = argv[0].value.f;
  }
  return argc;
}

Entries read_entries(ovro_symbol *name) {
  Entries e;
  ovro_dictionary *d = dictobj_findregistered_retain(name);
  if (d == nullptr) {
    return e;
  }
  e.found = true;
  ovro_symbol *schema = nullptr;
  require(dictionary_getsym(d, gensym("schema"), &schema) == OVRO_ERR_NONE &&
              schema == gensym("draskel"),
          "the dictionary is not of the draskel schema");
  double gain = 0;
  e.zero_pole = dictionary_getfloat(d, gensym("gain"), &gain) == OVRO_ERR_NONE;
  e.numerator = array_count(d, "numerator");
  e.denominator = array_count(d, "denominator", &e.first_denominator);
  e.zeroes = array_count(d, "zeroes");
  e.poles = array_count(d, "poles");
  if (e.zero_pole) {
    require(gain >= 0, "a zero-pole form with a negative gain");
  }
  dictobj_release(d);
  return e;
}

void *make_box(FuzzedDataProvider &data) {
  std::vector<ovro_atom> args;
  ovro_atom a;
  atom_setsym(&a, gensym("@name"));
  args.push_back(a);
  atom_setsym(&a, gensym(names[data.ConsumeIntegralInRange<size_t>(0, names.size() - 1)]));
  args.push_back(a);
  void *box = ovro_box_new(gensym("draskel"), 2, args.data());
  require(box != nullptr, "a draskel box could not be made");
  return box;
}

void send_message(FuzzedDataProvider &data, void *&box) {
  const size_t kind = data.ConsumeIntegralInRange<size_t>(0, selectors.size());
  if (kind == selectors.size()) {
    object_free(box);
    box = make_box(data);
    return;
  }
  std::vector<ovro_atom> atoms;
  if (kind <= 5 && data.ConsumeBool()) {
    atoms = draw_well_formed(data, kind);
  } else {
    const size_t count = data.ConsumeIntegralInRange<size_t>(0, 14);
    for (size_t i = 0; i < count; ++i) {
      atoms.push_back(draw_atom(data));
    }
  }
  if (kind == 7) { // a rename: the next design goes under the new name
    ovro_atom a;
    atom_setsym(&a, gensym(names[data.ConsumeIntegralInRange<size_t>(0, names.size() - 1)]));
    ovro_send(box, gensym("name"), 1, &a);
    return;
  }
  ovro_symbol *name = static_cast<const t_draskel *>(box)->name;
  ovro_dictionary *before = dictobj_findregistered_retain(name);
  const Record start = record;
  if (data.ConsumeIntegralInRange(0, 3) == 0) {
    ovro_sysmem_fail_request(data.ConsumeIntegralInRange(1, 8));
  }
  ovro_send(box, gensym(selectors[kind]), static_cast<int64_t>(atoms.size()), atoms.data());
  ovro_sysmem_fail_request(0);
  ovro_dictionary *after = dictobj_findregistered_retain(name);
  const bool refused = record.errors != start.errors;
  if (refused || kind == 6) {
    require(record.errors - start.errors <= 1, "more than one error for one message");
    require(record.sends == start.sends, "a refused message sent something");
    require(after == before, "a refused message changed the dictionary");
  } else {
    require(after != nullptr && after != before, "a design registered no new dictionary");
    require(record.sends >= start.sends + 2, "a design sent no sections before its name");
    require(record.outlet == 0 && record.name == name, "the last send was not the name");
    const Entries e = read_entries(name);
    require(e.numerator > 0 && e.numerator == e.denominator,
            "the coefficient arrays are missing or of two lengths");
    require(e.first_denominator == 1.0, "the denominator does not start with 1");
    if (e.zero_pole) {
      require(e.zeroes == e.poles && e.zeroes % 2 == 0, "not as many zeroes as poles");
      require(e.numerator == e.poles / 2 + 1, "the coefficients are not poles / 2 + 1 long");
    } else {
      require(e.zeroes < 0 && e.poles < 0, "roots without a gain");
    }
  }
  if (before != nullptr) {
    dictobj_release(before);
  }
  if (after != nullptr) {
    dictobj_release(after);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  load_module_once();
  const int64_t blocks_before = ovro_sysmem_live_blocks();
  FuzzedDataProvider data(bytes, size);
  void *box = make_box(data);
  for (int message = 0; message < 32 && data.remaining_bytes() > 0; ++message) {
    send_message(data, box);
  }
  object_free(box);
  for (const char *name : names) {
    require(dictobj_findregistered_retain(gensym(name)) == nullptr,
            "a deleted box left its dictionary registered");
  }
  require(ovro_sysmem_live_blocks() == blocks_before, "deleting the box left host blocks live");
  return 0;
}
