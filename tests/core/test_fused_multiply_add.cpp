// The portable lane's fused multiply-add (lanes.h) against the C library's
// correctly rounded fma, bit for bit: a table of hand-made cases (ties, exact
// cancellation, the signs of zero, one term swamping the other) and seeded
// sweeps over ranges where ties and cancellation are common. The vector
// lanes' instructions round as fma does, so these bits are what makes the
// lanes of the plain stage agree.
#include "response/lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>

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

} // namespace

TEST_P(FusedMultiplyAddCases, RoundsAsTheCLibrary) {
  if (lane_uses_the_instruction()) {
    GTEST_SKIP() << "the portable lane uses the FMA instruction in this build";
  }
  const fma_case &c = GetParam();
  const double expected = std::fma(c.a, c.b, c.c);
  const double got = lane_fused_multiply_add(c.a, c.b, c.c);
  EXPECT_TRUE(same_bits(got, expected)) << got << " instead of " << expected;
  const double negated = lane_fused_negated_multiply_add(c.a, c.b, c.c);
  EXPECT_TRUE(same_bits(negated, std::fma(-c.a, c.b, c.c))) << "c - a * b";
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
  if (lane_uses_the_instruction()) {
    GTEST_SKIP() << "the portable lane uses the FMA instruction in this build";
  }
  std::mt19937_64 generator(20261231);
  int mismatches = 0;
  for (int i = 0; i < 200000 && mismatches < 5; ++i) {
    const fma_case c = GetParam().draw(generator);
    const double expected = std::fma(c.a, c.b, c.c);
    const double got = lane_fused_multiply_add(c.a, c.b, c.c);
    if (!same_bits(got, expected)) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << "fma(" << c.a << ", " << c.b << ", " << c.c << ") = " << got
                    << " instead of " << expected;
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
