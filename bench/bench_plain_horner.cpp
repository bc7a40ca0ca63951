// The plain Horner kernel of each entry of the kernel table on its own, in
// cycles a point-step: 1024 points on the unit circle, a 201-tap array, the
// work of one block of the frequency group. The clock is measured here by a
// chain of dependent integer additions (one cycle each), since the cycle
// counters are not always readable.
#include "response/grid_kernels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int32_t points = 1024;
constexpr int32_t taps = 201;

double clock_hz() {
  static const double hz = [] {
    constexpr std::uint64_t rounds = 1U << 26;
    std::uint64_t x = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < rounds; ++i) {
      asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                   "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                   : "+r"(x));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return 8.0 * static_cast<double>(rounds) / took.count();
  }();
  return hz;
}

void plain_horner_entry(benchmark::State &state, const grid_kernels *entry) {
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> c(taps);
  for (double &v : c) {
    v = value(generator);
  }
  std::vector<double> u_re(points);
  std::vector<double> u_im(points);
  for (int32_t i = 0; i < points; ++i) {
    const double w = std::numbers::pi * i / points;
    u_re[static_cast<std::size_t>(i)] = std::cos(w);
    u_im[static_cast<std::size_t>(i)] = -std::sin(w);
  }
  std::vector<complex_value> values(points);
  std::vector<double> running(points);
  std::vector<std::uint8_t> redo(points);
  for (auto _ : state) {
    entry->plain_horner(c.data(), taps, u_re.data(), u_im.data(), points, values.data(),
                        running.data(), redo.data(), 1);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  const double point_steps = static_cast<double>(points) * (taps - 1);
  state.counters["cycles_per_point_step"] =
      benchmark::Counter(point_steps * static_cast<double>(state.iterations()) / clock_hz(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const int registered = [] {
  for (const grid_kernels &entry : grid_kernel_table()) {
    benchmark::RegisterBenchmark((std::string("plain_horner/") + entry.name).c_str(),
                                 plain_horner_entry, &entry);
  }
  return 0;
}();

} // namespace
