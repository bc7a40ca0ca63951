// Benchmarks of whole messages: a sorvane box with every outlet connected
// to a receiver that only looks at the count, one filter message per
// iteration through the host's dispatch. The floor cases send six lists of
// N values from a tiny box of their own through the same outlet path, with
// no arithmetic: the cost that any implementation pays. The plain cases
// send the six lists of the same filters computed by the plain-double peer
// (plain_peer.h) through that same path.
#include "floor/six_lists.h"
#include "plain_peer.h"

#include <ovro/ovro.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the atoms that arrive from all outlets of the box under test. Each run zeroes it before
// its timed loop and afterwards compares it with iterations * 6 * points, so 10 iterations at 512
// points must leave 30720 here.
int64_t received_values = 0;

void receiver(void *, ovro_outlet *, ovro_symbol *, int64_t argc, const ovro_atom *) {
  received_values += argc;
}

// Asks the box for its outlet count, so the same code serves the sorvane box and the floor box.
void connect_all(void *box) {
  for (int64_t i = 0; i < ovro_outlet_count(box); ++i) {
    ovro_outlet_connect(ovro_outlet_get(box, i), receiver, nullptr);
  }
}

nlohmann::json read_data(const std::string &name) {
  std::ifstream in(std::string(SORVANE_BENCH_DATA) + "/" + name + ".json");
  if (!in) {
    throw std::runtime_error("cannot read bench data " + name);
  }
  return nlohmann::json::parse(in);
}

// The order of the tests decides the atom's type: a JSON 3 becomes a long and 3.0 a float.
// Anything that is neither string nor number, such as null, falls through to get<double>(), which
// throws.
ovro_atom atom_of(const nlohmann::json &value) {
  ovro_atom a;
  if (value.is_string()) {
    atom_setsym(&a, gensym(value.get<std::string>().c_str()));
  } else if (value.is_number_integer()) {
    atom_setlong(&a, value.get<int64_t>());
  } else {
    atom_setfloat(&a, value.get<double>());
  }
  return a;
}

// Registers the data file as a dictionary under its own name, as the
// headless host's "dict" statement does.
void register_dictionary(const std::string &name) {
  const nlohmann::json data = read_data(name);
  ovro_dictionary *d = ovro_dictionary_new();
  for (const auto &[key, value] : data.items()) {
    if (value.is_array()) {
      std::vector<ovro_atom> atoms;
      for (const auto &v : value) {
        atoms.push_back(atom_of(v));
      }
      ovro_dictionary_append_atoms(d, gensym(key.c_str()), static_cast<int64_t>(atoms.size()),
                                   atoms.data());
    } else {
      const ovro_atom a = atom_of(value);
      ovro_dictionary_append_atom(d, gensym(key.c_str()), &a);
    }
  }
  // This name is the string that message_dictionary later sends to the box, so main registers all
  // dictionaries before it runs any benchmark.
  ovro_dictionary_register(d, gensym(name.c_str()));
  dictobj_release(d);
}

// Returns a connected box set to the given number of points; the caller frees it with object_free.
// It needs the module that main loads first.
void *sorvane_box(int32_t points) {
  void *box = ovro_box_new(gensym("sorvane"), 0, nullptr);
  if (box == nullptr) {
    throw std::runtime_error("cannot create a sorvane box");
  }
  ovro_atom n;
  atom_setlong(&n, points);
  ovro_send(box, gensym("numpoints"), 1, &n);
  // Connected last, so nothing that the box might send while numpoints is set reaches receiver.
  connect_all(box);
  return box;
}

// Times one message on a box of its own. Creating, connecting and freeing the box stay outside the
// timed loop, and the arguments are built once by the caller.
void run_message(benchmark::State &state, int32_t points, ovro_symbol *selector,
                 const std::vector<ovro_atom> &args) {
  void *box = sorvane_box(points);
  // The counter is shared by all the cases, so what earlier ones left in it has to go.
  received_values = 0;
  for (auto _ : state) {
    ovro_send(box, selector, static_cast<int64_t>(args.size()), args.data());
  }
  // The cast comes first so that the product is formed in 64 bits: at 32767 points a message
  // brings 196602 values, and more than 10923 iterations would overflow a 32-bit int. On a
  // mismatch the case is reported as an error instead of a time.
  if (received_values != static_cast<int64_t>(state.iterations()) * 6 * points) {
    state.SkipWithError("the box did not send six full lists per message");
  }
  object_free(box);
}

// Sends the filter as a bare list of five floats, b0 b1 b2 a1 a2, leaving out a[0]. Both arrays in
// the data file must hold at least three numbers, because operator[] on a const json value does
// not check the index.
void message_biquad(benchmark::State &state) {
  const nlohmann::json data = read_data("biquad");
  const auto &b = data["numerator"];
  const auto &a = data["denominator"];
  std::vector<ovro_atom> args;
  for (const double v : {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(),
                         a[1].get<double>(), a[2].get<double>()}) {
    ovro_atom atom;
    atom_setfloat(&atom, v);
    args.push_back(atom);
  }
  run_message(state, 512, gensym("list"), args);
}

// Here the selector alone names the filter, so the message carries no arguments.
void message_testfilter(benchmark::State &state, int32_t points) {
  run_message(state, points, gensym("buttertest_double"), {});
}

// The benchmark keeps only the pointer to name until it runs, which is why callers pass string
// literals.
void message_dictionary(benchmark::State &state, const char *name, int32_t points) {
  ovro_atom atom;
  atom_setsym(&atom, gensym(name));
  run_message(state, points, gensym("dictionary"), {atom});
}

// The floor: a box of six outlets whose "bang" fills six lists of N atoms
// from the host allocator and sends them, as the object's computations do:
// the values 0, 1, ... or, where lists is set, those lists.
struct floor_box {
  // Stays the first member, since the host handles the box through the same pointer that is cast
  // to floor_box here.
  ovro_object header;
  ovro_outlet *outlets[6];
  // Zero after creation; the benchmarks set it directly before the first bang. It may not exceed
  // 32767, because send_six_lists passes the count on as a short.
  int32_t points;
  // Borrowed, not owned: plain_message points it at the lists of the current iteration.
  const plain_lists *lists;
};

// Null until register_floor_class has run; floor_new allocates from it.
ovro_class *floor_class = nullptr;

void *floor_new(ovro_symbol *, int64_t, ovro_atom *) {
  auto *x = static_cast<floor_box *>(object_alloc(floor_class));
  if (x == nullptr) {
    return nullptr;
  }
  // Made from 5 down to 0, the order in which send_six_lists then sends: index 5 is the rightmost
  // outlet, index 0 the leftmost.
  for (int i = 5; i >= 0; --i) {
    x->outlets[i] = outlet_new(x, nullptr);
  }
  x->points = 0;
  x->lists = nullptr;
  return x;
}

void floor_bang(floor_box *x) {
  const int32_t n = x->points;
  const std::vector<double> *lists[6] = {nullptr};
  if (x->lists != nullptr) {
    const plain_lists &l = *x->lists;
    // The position in this array is the outlet index, so magnitude leaves by outlet 0 and step, at
    // index 5, is sent first.
    const std::vector<double> *order[6] = {&l.magnitude,   &l.phase,   &l.phase_delay,
                                           &l.group_delay, &l.impulse, &l.step};
    std::copy(order, order + 6, lists);
  }
  send_six_lists(x->outlets, n, [&](int outlet, int32_t i) {
    // The index is unchecked, so each list must hold at least x->points values; register_plain
    // gives the box and the computation the same count.
    return lists[outlet] != nullptr ? (*lists[outlet])[static_cast<std::size_t>(i)]
                                    : static_cast<double>(i);
  });
}

void register_floor_class() {
  // floor_lists and plain_message create their boxes by this name, so the three strings must
  // agree.
  floor_class = class_new("sorvane_bench_floor", reinterpret_cast<ovro_method>(floor_new), nullptr,
                          sizeof(floor_box), nullptr, OVRO_T_ATOMS, OVRO_T_NOTHING);
  class_addmethod(floor_class, reinterpret_cast<ovro_method>(floor_bang), "bang", OVRO_T_NOTHING);
  class_register(common_symbols_gettable()->s_box, floor_class);
}

void floor_lists(benchmark::State &state, int32_t points) {
  auto *box = static_cast<floor_box *>(ovro_box_new(gensym("sorvane_bench_floor"), 0, nullptr));
  box->points = points;
  connect_all(box);
  received_values = 0;
  for (auto _ : state) {
    ovro_send(box, gensym("bang"), 0, nullptr);
  }
  if (received_values != static_cast<int64_t>(state.iterations()) * 6 * box->points) {
    state.SkipWithError("the floor box did not send six full lists");
  }
  object_free(box);
}

// The plain-double peer on one filter: per message its six lists computed
// and sent through the floor box.
template <typename Compute>
void plain_message(benchmark::State &state, int32_t points, const Compute &compute) {
  auto *box = static_cast<floor_box *>(ovro_box_new(gensym("sorvane_bench_floor"), 0, nullptr));
  box->points = points;
  connect_all(box);
  received_values = 0;
  for (auto _ : state) {
    // Computed inside the timed loop, so the case pays for the arithmetic and for allocating and
    // freeing the six vectors, as well as for the sending.
    const plain_lists lists = compute();
    // The lists live only until the end of this iteration; the box reads them during the send
    // below.
    box->lists = &lists;
    ovro_send(box, gensym("bang"), 0, nullptr);
  }
  // The last iteration's lists are gone by now, so the pointer must not outlive the loop.
  box->lists = nullptr;
  if (received_values != static_cast<int64_t>(state.iterations()) * 6 * points) {
    state.SkipWithError("the plain box did not send six full lists");
  }
  object_free(box);
}

std::vector<double> doubles(const nlohmann::json &values) {
  return values.get<std::vector<double>>();
}

// Reads a flat array of real and imaginary parts in turn: [0.5, 0.2, 0.5, -0.2] gives 0.5+0.2i and
// 0.5-0.2i. Testing k + 1 < size drops an unpaired last number and, unlike size - 1, does not wrap
// round on an empty array.
std::vector<std::complex<double>> roots(const nlohmann::json &values) {
  std::vector<std::complex<double>> out;
  for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
    out.emplace_back(values[k].get<double>(), values[k + 1].get<double>());
  }
  return out;
}

// Picks the peer's route by the file's content: coefficients if there is a numerator, otherwise
// zeroes, poles and gain, which must then be present. The case for biquad at 512 is named
// plain/biquad/512.
void register_plain(const char *name, const char *data_name, int32_t points) {
  const nlohmann::json data = read_data(data_name);
  const std::string case_name = std::string("plain/") + name + "/" + std::to_string(points);
  if (data.contains("numerator")) {
    // The lambda owns copies of the coefficients, because it runs long after data has gone out of
    // scope. Reading and parsing the file thus happen at registration, outside the timing.
    benchmark::RegisterBenchmark(case_name.c_str(), [b = doubles(data["numerator"]),
                                                     a = doubles(data["denominator"]),
                                                     points](benchmark::State &state) {
      plain_message(state, points, [&] { return plain_from_coefficients(b, a, points); });
    })->Unit(benchmark::kMicrosecond);
  } else {
    benchmark::RegisterBenchmark(case_name.c_str(), [z = roots(data["zeroes"]),
                                                     p = roots(data["poles"]),
                                                     k = data["gain"].get<double>(),
                                                     points](benchmark::State &state) {
      plain_message(state, points, [&] { return plain_from_roots(z, p, k, points); });
    })->Unit(benchmark::kMicrosecond);
  }
}

} // namespace

int main(int argc, char **argv) {
  char error[256] = {0};
  if (ovro_module_load(SORVANE_MODULE_PATH, error, sizeof error) != OVRO_ERR_NONE) {
    std::fprintf(stderr, "cannot load %s: %s\n", SORVANE_MODULE_PATH, error);
    return 1;
  }
  register_dictionary("fir201");
  register_dictionary("fir1001");
  register_dictionary("fir2000");
  register_dictionary("zpk20");
  register_dictionary("zpk100");
  register_dictionary("cic8_3");
  register_dictionary("fir25");
  register_dictionary("cic64_6");
  register_dictionary("fir385");
  // Needed by the plain cases as well as the floor cases, since both send through this box.
  register_floor_class();

  // Each case of ours is followed by the plain peer's, so that both see
  // the machine in the same state.
  const auto unit = benchmark::kMicrosecond;
  benchmark::RegisterBenchmark("message/biquad/512", message_biquad)->Unit(unit);
  register_plain("biquad", "biquad", 512);
  benchmark::RegisterBenchmark("message/testfilter/512", message_testfilter, 512)->Unit(unit);
  register_plain("testfilter", "buttertest_double", 512);
  benchmark::RegisterBenchmark("message/testfilter/32767", message_testfilter, 32767)->Unit(unit);
  register_plain("testfilter", "buttertest_double", 32767);
  benchmark::RegisterBenchmark("message/fir201/32767", message_dictionary, "fir201", 32767)
      ->Unit(unit);
  register_plain("fir201", "fir201", 32767);
  benchmark::RegisterBenchmark("message/zpk20/32767", message_dictionary, "zpk20", 32767)
      ->Unit(unit);
  register_plain("zpk20", "zpk20", 32767);
  benchmark::RegisterBenchmark("message/fir1001/4096", message_dictionary, "fir1001", 4096)
      ->Unit(unit);
  register_plain("fir1001", "fir1001", 4096);
  benchmark::RegisterBenchmark("message/fir2000/32767", message_dictionary, "fir2000", 32767)
      ->Unit(unit);
  register_plain("fir2000", "fir2000", 32767);
  benchmark::RegisterBenchmark("message/zpk100/32767", message_dictionary, "zpk100", 32767)
      ->Unit(unit);
  register_plain("zpk100", "zpk100", 32767);
  // CIC decimators, whose zeroes on grid points take the evaluation to its
  // longest arithmetic, each beside an ordinary FIR of as many taps.
  benchmark::RegisterBenchmark("message/cic8_3/512", message_dictionary, "cic8_3", 512)->Unit(unit);
  benchmark::RegisterBenchmark("message/fir25/512", message_dictionary, "fir25", 512)->Unit(unit);
  benchmark::RegisterBenchmark("message/cic64_6/512", message_dictionary, "cic64_6", 512)
      ->Unit(unit);
  benchmark::RegisterBenchmark("message/fir385/512", message_dictionary, "fir385", 512)->Unit(unit);
  // One floor for each list length used above, so that a message time can be set against the
  // sending cost at the same N.
  benchmark::RegisterBenchmark("floor/512", floor_lists, 512)->Unit(unit);
  benchmark::RegisterBenchmark("floor/4096", floor_lists, 4096)->Unit(unit);
  benchmark::RegisterBenchmark("floor/32767", floor_lists, 32767)->Unit(unit);

  // Initialize takes the flags it knows out of argv, so whatever is left for the next check is a
  // mistyped or foreign argument, and the program stops before running anything.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
