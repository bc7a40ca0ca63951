// The portable lane's fused multiply-add (lanes.h), and on x86-64 the SSE2
// lane's (lanes_sse2.h), against the C library's correctly rounded fma, bit
// for bit: a table of hand-made cases (ties, exact cancellation, the signs
// of zero, one term swamping the other) and seeded sweeps over ranges where
// ties and cancellation are common. The other vector lanes' instructions
// round as fma does, so these bits are what makes the lanes of the plain
// stage agree.
#include "response/lanes.h"
#if defined(__SSE2__)
#include "response/lanes_sse2.h"
#endif

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

struct fma_case {
  std::string name;
  double a;
  double b;
  double c;
};

void PrintTo(const fma_case &c, std::ostream *os) { *os << c.name; }

class FusedMultiplyAddCases : public ::testing::TestWithParam<fma_case> {};

// A sweep draws (a, b, c) from its generator.
struct fma_sweep {
  std::string name;
  std::function<fma_case(std::mt19937_64 &)> draw;
};

void PrintTo(const fma_sweep &s, std::ostream *os) { *os << s.name; }

class FusedMultiplyAddSweeps : public ::testing::TestWithParam<fma_sweep> {};

// Where the build targets hardware FMA, the portable lane calls the
// instruction itself and there is nothing of its own to test.
bool lane_uses_the_instruction() {
#if defined(__FMA__) || defined(__aarch64__)
  return true;
#else
  return false;
#endif
}

double signed_unit(std::mt19937_64 &g) { return std::uniform_real_distribution<double>(-1, 1)(g); }

int exponent_in(std::mt19937_64 &g, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(g);
}

// The emulations of this build, each as a function of (a, b, c): the
// portable lane's where it does not call the instruction, the SSE2 lane's
// (the case in its first lane, -a, b, -c in the second).
struct emulation {
  const char *name;
  double (*fused)(double, double, double);
  double (*negated)(double, double, double);
};

#if defined(__SSE2__)
double sse2_lane_of(sse2_lane value, int lane) {
  double parts[2];
  lane_traits<sse2_lane>::store(parts, value);
  return parts[lane];
}
// Lane 0 where lane 1, on (-a, b, -c), rounds as the C library does too;
// NaN where it does not.
double sse2_fused(double a, double b, double c) {
  const sse2_lane got = lane_fused_multiply_add(
      sse2_lane{_mm_set_pd(-a, a)}, sse2_lane{_mm_set1_pd(b)}, sse2_lane{_mm_set_pd(-c, c)});
  return same_bits(sse2_lane_of(got, 1), std::fma(-a, b, -c)) ? sse2_lane_of(got, 0) : std::nan("");
}
double sse2_negated(double a, double b, double c) {
  return sse2_lane_of(lane_fused_negated_multiply_add(sse2_lane{_mm_set1_pd(a)},
                                                      sse2_lane{_mm_set1_pd(b)},
                                                      sse2_lane{_mm_set1_pd(c)}),
                      0);
}
#endif

std::vector<emulation> emulations() {
  std::vector<emulation> out;
  if (!lane_uses_the_instruction()) {
    out.push_back(
        {"portable", [](double a, double b, double c) { return lane_fused_multiply_add(a, b, c); },
         [](double a, double b, double c) { return lane_fused_negated_multiply_add(a, b, c); }});
  }
#if defined(__SSE2__)
  out.push_back({"sse2", sse2_fused, sse2_negated});
#endif
  return out;
}

} // namespace

TEST_P(FusedMultiplyAddCases, RoundsAsTheCLibrary) {
  if (emulations().empty()) {
    GTEST_SKIP() << "every lane of this build uses the FMA instruction";
  }
  const fma_case &c = GetParam();
  const double expected = std::fma(c.a, c.b, c.c);
  for (const emulation &e : emulations()) {
    const double got = e.fused(c.a, c.b, c.c);
    EXPECT_TRUE(same_bits(got, expected)) << e.name << ": " << got << " instead of " << expected;
    const double negated = e.negated(c.a, c.b, c.c);
    EXPECT_TRUE(same_bits(negated, std::fma(-c.a, c.b, c.c))) << e.name << ": c - a * b";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hand, FusedMultiplyAddCases,
    ::testing::Values(
        // (2^27 + 1)(2^27 - 1) = 2^54 - 1 lies halfway between two doubles.
        fma_case{"tie_to_even_up", 0x1p27 + 1, 0x1p27 - 1, 0.0},
        fma_case{"tie_to_even_down", 0x1p27 + 1, 0x1p27 - 1, -2.0},
        fma_case{"tie_broken_by_a_tiny_addend", 0x1p27 + 1, 0x1p27 - 1, -0x1p-40},
        fma_case{"product_remainder_decides", 1 + 0x1p-52, 1 + 0x1p-52, -(1 + 0x1p-51)},
        fma_case{"exact_cancellation_to_the_remainder", 1 + 0x1p-52, 1 - 0x1p-52, -1.0},
        fma_case{"cancellation_to_zero", 0.5, 4.0, -2.0},
        fma_case{"negative_zeros_stay_negative", -0.0, 1.0, -0.0},
        fma_case{"negative_zero_product_and_positive_zero", 0.0, -1.0, 0.0},
        fma_case{"positive_zero_product_and_negative_zero", 0.0, 1.0, -0.0},
        fma_case{"zero_product_keeps_the_addend", 0.0, 3.0, -0.75},
        fma_case{"addend_swamps_the_product", 0x1p-60, 1 + 0x1p-52, 1.0},
        fma_case{"product_swamps_the_addend", 0x1p30 + 1, 0x1p30 - 1, 0x1p-80},
        fma_case{"addend_just_below_a_power_of_two", 1 - 0x1p-53, 1.0, -0x1p-106},
        fma_case{"unit_times_partial_value_plus_coefficient", -0.7071067811865476,
                 117.25000000000003, 1.6180339887498949}),
    [](const ::testing::TestParamInfo<fma_case> &info) { return info.param.name; });

TEST_P(FusedMultiplyAddSweeps, RoundAsTheCLibrary) {
  if (emulations().empty()) {
    GTEST_SKIP() << "every lane of this build uses the FMA instruction";
  }
  for (const emulation &e : emulations()) {
    std::mt19937_64 generator(20261231);
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 5; ++i) {
      const fma_case c = GetParam().draw(generator);
      const double expected = std::fma(c.a, c.b, c.c);
      const double got = e.fused(c.a, c.b, c.c);
      if (!same_bits(got, expected)) {
        ++mismatches;
        ADD_FAILURE() << e.name << ": " << std::hexfloat << "fma(" << c.a << ", " << c.b << ", "
                      << c.c << ") = " << got << " instead of " << expected;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeded, FusedMultiplyAddSweeps,
    ::testing::Values(
        // Magnitudes far apart and close together.
        fma_sweep{"wide_exponents",
                  [](std::mt19937_64 &g) {
                    return fma_case{"", std::ldexp(signed_unit(g), exponent_in(g, -40, 40)),
                                    std::ldexp(signed_unit(g), exponent_in(g, -40, 40)),
                                    std::ldexp(signed_unit(g), exponent_in(g, -80, 80))};
                  }},
        // c a few units in the last place from -fl(a b): the result is the
        // product's remainder and little else.
        fma_sweep{"near_cancellation",
                  [](std::mt19937_64 &g) {
                    const double a = 1 + std::abs(signed_unit(g));
                    const double b = signed_unit(g);
                    const double p = a * b;
                    const double step = std::ldexp(1.0, std::ilogb(p) - 52);
                    return fma_case{"", a, b, -p + step * exponent_in(g, -4, 4)};
                  }},
        // Whole numbers: the exact sums have up to 58 bits, so that many of
        // them lie halfway between two doubles.
        fma_sweep{"whole_numbers_with_ties",
                  [](std::mt19937_64 &g) {
                    std::uniform_int_distribution<std::int64_t> factor(1 << 26, 1 << 28);
                    std::uniform_int_distribution<std::int64_t> addend(-(1LL << 56), 1LL << 56);
                    return fma_case{"", static_cast<double>(factor(g)),
                                    static_cast<double>(-factor(g)),
                                    static_cast<double>(addend(g))};
                  }},
        // What the plain Horner step multiplies and adds: a unit part, a
        // partial value, a scaled coefficient.
        fma_sweep{"plain_step_operands",
                  [](std::mt19937_64 &g) {
                    return fma_case{"", signed_unit(g),
                                    std::ldexp(signed_unit(g), exponent_in(g, -30, 9)),
                                    std::ldexp(signed_unit(g), exponent_in(g, -30, 1))};
                  }}),
    [](const ::testing::TestParamInfo<fma_sweep> &info) { return info.param.name; });
