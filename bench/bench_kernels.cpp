// Micro-benchmarks of the numerical core's kernels on their own, without the
// host: the time recursions (step and impulse together, and each alone) for
// the message benchmarks' filters and one whose feedback order is past the
// orders that have a kernel of their own, and the impulse response of their
// feedback alone among the subnormal numbers.
#include "response/time_recursion.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct filter {
  std::vector<double> b;
  std::vector<double> a;
};

filter read_filter(const std::string &name) {
  std::ifstream in(std::string(SORVANE_BENCH_DATA) + "/" + name + ".json");
  if (!in) {
    throw std::runtime_error("cannot read bench data " + name);
  }
  const auto data = nlohmann::json::parse(in);
  return {data["numerator"].get<std::vector<double>>(),
          data["denominator"].get<std::vector<double>>()};
}

std::vector<double> product(const std::vector<double> &p, const std::vector<double> &q) {
  std::vector<double> r(p.size() + q.size() - 1, 0.0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    for (std::size_t j = 0; j < q.size(); ++j) {
      r[i + j] += p[i] * q[j];
    }
  }
  return r;
}

// Feedback order 2: the message benchmarks' biquad; 20: the test filter;
// 40: the test filter twice in series.
filter filter_of_order(int64_t order) {
  if (order == 2) {
    return read_filter("biquad");
  }
  const filter test = read_filter("buttertest_double");
  if (order == 20) {
    return test;
  }
  return {product(test.b, test.b), product(test.a, test.a)};
}

void step_and_impulse(benchmark::State &state) {
  const filter f = filter_of_order(state.range(0));
  std::vector<double> step(static_cast<std::size_t>(state.range(1)));
  std::vector<double> impulse(step.size());
  for (auto _ : state) {
    step_and_impulse_responses(f.b, f.a, step, impulse);
    benchmark::DoNotOptimize(step.data());
    benchmark::DoNotOptimize(impulse.data());
  }
}

void one_alone(benchmark::State &state,
               void (*response)(std::span<const double>, std::span<const double>,
                                std::span<double>)) {
  const filter f = filter_of_order(state.range(0));
  std::vector<double> y(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    response(f.b, f.a, y);
    benchmark::DoNotOptimize(y.data());
  }
}

// The impulse response of the filter's feedback alone from a subnormal
// start, which stays among the subnormal numbers throughout: the recursion
// in its scaled domain.
void subnormal_impulse(benchmark::State &state) {
  const filter f = filter_of_order(state.range(0));
  const std::vector<double> start{0x1p-1050};
  std::vector<double> y(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    impulse_response(start, f.a, y);
    benchmark::DoNotOptimize(y.data());
  }
}

} // namespace

BENCHMARK(step_and_impulse)
    ->ArgNames({"order", "n"})
    ->Args({2, 32767})
    ->Args({20, 32767})
    ->Args({40, 32767})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(one_alone, step, step_response)
    ->ArgNames({"order", "n"})
    ->Args({2, 32767})
    ->Args({20, 32767})
    ->Unit(benchmark::kMicrosecond);
// The test filter's impulse response spends half of its samples among the
// subnormal numbers, where the arithmetic is slow on many processors.
BENCHMARK_CAPTURE(one_alone, impulse, impulse_response)
    ->ArgNames({"order", "n"})
    ->Args({2, 32767})
    ->Args({20, 32767})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(subnormal_impulse)
    ->ArgNames({"order", "n"})
    ->Args({2, 32767})
    ->Args({20, 32767})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
