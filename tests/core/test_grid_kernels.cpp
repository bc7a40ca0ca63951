// Every entry of the kernel table against the portable entry, kernel by
// kernel, bit for bit, on inputs that take every path (both levels of the
// tables, every eighth of the turn, points the plain stage accepts and
// points it sends on, points near and far from the shifted basis's
// centre), with counts that leave partial vector groups; the whole
// evaluation with the choice forced either way; the coefficient form's
// magnitude against the per-point formula; and the raw phase and the
// magnitude in one pass against each alone.
#include "input/test_filter.h"
#include "response/grid_evaluation.h"
#include "response/grid_kernels.h"
#include "response/magnitude_values.h"
#include "response/phase_angles.h"
#include "response/shifted_basis.h"
#include "response/unit_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The flags of the plain stage's marks: its own, and another polynomial's.
constexpr std::uint8_t plain_flag = 1;
constexpr std::uint8_t other_flag = 2;

// What one entry's kernels give for a grid of n points and the test
// filter's denominator.
struct kernel_outputs {
  std::vector<double> records;
  std::vector<double> re_hi, re_lo, im_hi, im_lo;
  std::vector<double> unit_re, unit_im;
  std::vector<complex_value> plain;
  std::vector<double> running;
  std::vector<std::uint8_t> marks;
  // The same for a short polynomial, which the wide entries run in fewer
  // groups of lanes.
  std::vector<complex_value> plain_short;
  std::vector<double> running_short;
  std::vector<std::uint8_t> marks_short;
  std::vector<double> dd_re, dd_im;
  std::vector<double> shifted_re, shifted_im, weight, weight_before_last;
};

kernel_outputs run_entry(const grid_kernels &k, int32_t n) {
  std::vector<double> storage(unit_tables_size(n));
  const unit_tables tables = unit_tables_build(n, storage);
  const int32_t padded = grid_kernel_padded(n);
  const auto size = static_cast<std::size_t>(padded);
  kernel_outputs out;
  std::vector<double> m(grid_kernel_padded(n / 2 + 1));
  for (std::size_t j = 0; j < m.size(); ++j) {
    m[j] = static_cast<double>(std::min<std::size_t>(j, n / 2));
  }
  out.records.resize(4 * m.size());
  // Both the plain and the double-double part of the series.
  k.table_entries(tables.request, m.data(), static_cast<int32_t>(m.size()), {28, 20},
                  out.records.data());
  std::vector<int32_t> points(size);
  for (std::size_t j = 0; j < size; ++j) {
    points[j] = std::min(static_cast<int32_t>(j), n - 1);
  }
  out.re_hi.resize(size);
  out.re_lo.resize(size);
  out.im_hi.resize(size);
  out.im_lo.resize(size);
  const unit_value_parts units{out.re_hi.data(), out.re_lo.data(), out.im_hi.data(),
                               out.im_lo.data()};
  k.unit_values(tables.request, tables.view, points.data(), padded, units);
  out.unit_re.resize(size);
  out.unit_im.resize(size);
  k.plain_unit_values(tables.request, tables.view, points.data(), padded, out.unit_re.data(),
                      out.unit_im.data());
  const std::vector<double> c(denominator_double.begin(), denominator_double.end());
  const auto nc = static_cast<int32_t>(c.size());
  out.plain.resize(size);
  out.running.resize(size);
  // The marks start with another polynomial's flag at every third point,
  // which the kernel must keep.
  for (std::size_t j = 0; j < size; ++j) {
    out.marks.push_back(j % 3 == 0 ? other_flag : 0);
  }
  k.plain_horner(c.data(), nc, out.unit_re.data(), out.unit_im.data(), padded, out.plain.data(),
                 out.running.data(), out.marks.data(), plain_flag);
  out.plain_short.resize(size);
  out.running_short.resize(size);
  out.marks_short.assign(size, 0);
  k.plain_horner(c.data(), 3, out.unit_re.data(), out.unit_im.data(), padded,
                 out.plain_short.data(), out.running_short.data(), out.marks_short.data(),
                 plain_flag);
  // Every point through the double-double kernel, in reverse order.
  std::vector<int32_t> slots(size);
  for (std::size_t j = 0; j < size; ++j) {
    slots[j] = static_cast<int32_t>(size - 1 - j);
  }
  out.dd_re.resize(size);
  out.dd_im.resize(size);
  k.dd_horner(c.data(), nc, units, slots.data(), padded, out.dd_re.data(), out.dd_im.data());
  // Every point in the basis around 1, whatever its own centre.
  std::vector<double> expansion(3 * c.size());
  const shifted_polynomial shifted = shifted_basis_expand(c, 1.0, expansion);
  std::vector<double> t_re(size), t_im(size), t_abs(size);
  for (std::size_t j = 0; j < size; ++j) {
    t_re[j] = out.unit_re[j] - 1.0;
    t_im[j] = out.unit_im[j];
    t_abs[j] = std::hypot(t_re[j], t_im[j]);
  }
  for (std::vector<double> *v :
       {&out.shifted_re, &out.shifted_im, &out.weight, &out.weight_before_last}) {
    v->resize(size);
  }
  k.shifted_horner(shifted.coefficients, shifted.slack, shifted.count, t_re.data(), t_im.data(),
                   t_abs.data(), padded, out.shifted_re.data(), out.shifted_im.data(),
                   out.weight.data(), out.weight_before_last.data());
  return out;
}

class KernelEntries : public ::testing::TestWithParam<int32_t> {};

} // namespace

TEST_P(KernelEntries, GiveThePortableBits) {
  if (grid_kernel_table().size() == 1) {
    GTEST_SKIP() << "this processor runs the portable entry alone: no other entry to compare";
  }
  const int32_t n = GetParam();
  const std::span<const grid_kernels> table = grid_kernel_table();
  ASSERT_STREQ(table.front().name, "portable");
  const kernel_outputs portable = run_entry(table.front(), n);
  for (const grid_kernels &entry : table.subspan(1)) {
    SCOPED_TRACE(entry.name);
    const kernel_outputs other = run_entry(entry, n);
    EXPECT_TRUE(same_bits(other.records, portable.records)) << "table entries";
    EXPECT_TRUE(same_bits(other.re_hi, portable.re_hi) && same_bits(other.re_lo, portable.re_lo) &&
                same_bits(other.im_hi, portable.im_hi) && same_bits(other.im_lo, portable.im_lo))
        << "unit values";
    EXPECT_TRUE(same_bits(other.unit_re, portable.unit_re) &&
                same_bits(other.unit_im, portable.unit_im))
        << "plain unit values";
    EXPECT_TRUE(std::memcmp(other.plain.data(), portable.plain.data(),
                            portable.plain.size() * sizeof(complex_value)) == 0 &&
                same_bits(other.running, portable.running) && other.marks == portable.marks)
        << "plain Horner";
    EXPECT_TRUE(std::memcmp(other.plain_short.data(), portable.plain_short.data(),
                            portable.plain_short.size() * sizeof(complex_value)) == 0 &&
                same_bits(other.running_short, portable.running_short) &&
                other.marks_short == portable.marks_short)
        << "plain Horner, three coefficients";
    EXPECT_TRUE(same_bits(other.dd_re, portable.dd_re) && same_bits(other.dd_im, portable.dd_im))
        << "double-double Horner";
    EXPECT_TRUE(same_bits(other.shifted_re, portable.shifted_re) &&
                same_bits(other.shifted_im, portable.shifted_im) &&
                same_bits(other.weight, portable.weight) &&
                same_bits(other.weight_before_last, portable.weight_before_last))
        << "shifted Horner";
  }
}

// Sizes with one point, partial groups of lanes, and the largest grid.
INSTANTIATE_TEST_SUITE_P(GridSizes, KernelEntries, ::testing::Values(1, 7, 13, 512, 1001, 32767));

// Each entry's plain kernel marks a point exactly where the evaluation's
// literal test of plain_error_bound, squared against the squared modulus,
// refuses it, and keeps the other polynomial's flag; the test filter's
// denominator gives points of both kinds.
TEST_P(KernelEntries, PlainMarksAreTheLiteralBoundTest) {
  const int32_t n = GetParam();
  const double tolerance_squared = acceptance_tolerance * acceptance_tolerance;
  for (const grid_kernels &entry : grid_kernel_table()) {
    SCOPED_TRACE(entry.name);
    const kernel_outputs out = run_entry(entry, n);
    bool refused_any = false;
    bool kept_any = false;
    for (std::size_t j = 0; j < out.marks.size(); ++j) {
      SCOPED_TRACE(j);
      const complex_value v = out.plain[j];
      const double bound = plain_error_bound(out.running[j], out.unit_re[j], out.unit_im[j]);
      const bool kept = bound * bound <= tolerance_squared * (v.re * v.re + v.im * v.im);
      EXPECT_EQ((out.marks[j] & plain_flag) != 0, !kept);
      EXPECT_EQ(out.marks[j] & other_flag, j % 3 == 0 ? other_flag : 0);
      refused_any = refused_any || !kept;
      kept_any = kept_any || kept;
    }
    if (n >= 512) {
      EXPECT_TRUE(refused_any && kept_any);
    }
  }
}

// The evaluation as a whole, each vector entry forced against the portable
// one, on a filter whose points take the plain, the shifted-basis and the
// double-double stage: a double zero on the circle at 1.2 radians, far from
// the centres of the shifted basis, over the test filter's denominator.
TEST(KernelChoice, EveryForcedEntryGivesThePortableEvaluationsBits) {
  if (grid_kernel_table().size() == 1) {
    GTEST_SKIP() << "this processor runs the portable entry alone: no other entry to compare";
  }
  const double notch = -2.0 * std::cos(1.2);
  const std::vector<double> b{1.0, 2.0 * notch, 2.0 + notch * notch, 2.0 * notch, 1.0};
  const std::vector<double> a(denominator_double.begin(), denominator_double.end());
  for (const int32_t n : {7, 512, 1001}) {
    SCOPED_TRACE(n);
    std::vector<std::byte> workspace(grid_evaluation_workspace_size(n, a.size()));
    auto evaluate = [&] {
      std::vector<complex_value> bv(n), av(n);
      grid_evaluate_filter(b, a, workspace, bv, av);
      bv.insert(bv.end(), av.begin(), av.end());
      return bv;
    };
    grid_kernels_force_portable(true);
    EXPECT_STREQ(grid_kernels_chosen().name, "portable");
    const auto portable = evaluate();
    for (const grid_kernels &entry : grid_kernel_table().subspan(1)) {
      SCOPED_TRACE(entry.name);
      grid_kernels_force(&entry);
      EXPECT_STREQ(grid_kernels_chosen().name, entry.name);
      const auto chosen = evaluate();
      EXPECT_EQ(std::memcmp(chosen.data(), portable.data(), chosen.size() * sizeof(complex_value)),
                0);
    }
    grid_kernels_force_portable(false);
    EXPECT_STREQ(grid_kernels_chosen().name, grid_kernel_table().back().name);
  }
}

// Values whose moduli take the plain formula, and among them, every
// seventh, values that need scaling or are not finite, so that vectors
// mix both kinds.
std::vector<complex_value> magnitude_inputs(uint64_t seed) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
  const complex_value beyond[] = {
      {0.0, 0.0},       {-0.0, 0.0},          {1e300, -1e300},     {0x1p500, 1.0},
      {1.0, -0x1p500},  {0x1p-500, 0x1p-500}, {1e-310, 0.0},       {infinity, 1.0},
      {1.0, -infinity}, {not_a_number, 1.0},  {0.5, not_a_number}, {0x1.0000000000001p-500, 0.0}};
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> part(-3.0, 3.0);
  std::vector<complex_value> values;
  for (std::size_t i = 0; i < 1003; ++i) {
    values.push_back(i % 7 == 3 ? beyond[(i / 7) % std::size(beyond)]
                                : complex_value{part(random), part(random)});
  }
  return values;
}

// (|b| / |a|) * 2^exponent as complex_modulus gives it, point by point.
std::vector<double> magnitude_formula(const std::vector<complex_value> &b,
                                      const std::vector<complex_value> &a, int32_t exponent) {
  std::vector<double> magnitude(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    magnitude[i] = std::ldexp(complex_modulus(b[i]) / complex_modulus(a[i]), exponent);
  }
  return magnitude;
}

// With the chosen entry and with the portable one forced, at lengths that
// leave partial vectors and with factors inside and beyond the normal
// range, every point is the formula's, bit for bit.
TEST(CoefficientMagnitude, IsTheModulusRatioBitForBitOnEveryEntry) {
  const std::vector<complex_value> b = magnitude_inputs(5);
  const std::vector<complex_value> a = magnitude_inputs(6);
  for (const bool portable : {false, true}) {
    grid_kernels_force_portable(portable);
    for (const std::size_t n : {std::size_t{1}, std::size_t{6}, b.size()}) {
      for (const int32_t exponent : {0, -7, 1023, -1022, 1030, -1100}) {
        SCOPED_TRACE(testing::Message() << portable << " " << n << " " << exponent);
        const std::vector<complex_value> bn(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
        const std::vector<complex_value> an(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<double> magnitude(n, 42.0);
        coefficient_magnitude(bn, an, exponent, magnitude);
        EXPECT_TRUE(same_bits(magnitude, magnitude_formula(bn, an, exponent)));
      }
    }
  }
  grid_kernels_force_portable(false);
}

namespace {

// The ratio of the moduli times the factor, as the magnitude's own point
// formula forms it, for the kernels' points out of range.
double modulus_ratio(const complex_value &b, const complex_value &a, double factor) {
  return complex_modulus(b) / complex_modulus(a) * factor;
}

} // namespace

// The phase and magnitude kernel of every entry gives the portable raw
// phase's bits and the magnitude kernel's bits, on values of every kind
// and with factors inside the normal range and at its ends.
TEST(PhaseAndMagnitudeKernel, GivesTheBitsOfEachKernelAlone) {
  const std::vector<complex_value> b = magnitude_inputs(7);
  const std::vector<complex_value> a = magnitude_inputs(8);
  const auto count = static_cast<int32_t>(b.size()) / grid_kernel_lanes * grid_kernel_lanes;
  const auto size = static_cast<std::size_t>(count);
  const grid_kernels &portable = grid_kernel_table().front();
  std::vector<double> phi_alone(size);
  portable.raw_phase(b.data(), a.data(), phi_alone.data(), count);
  for (const grid_kernels &entry : grid_kernel_table()) {
    for (const double factor : {1.0, 0x1p-7, 0x1p1023, 0x1p-1022}) {
      SCOPED_TRACE(testing::Message() << entry.name << " " << factor);
      std::vector<double> magnitude_alone(size);
      entry.coefficient_magnitude(b.data(), a.data(), factor, magnitude_alone.data(), count,
                                  modulus_ratio);
      std::vector<double> phi(size, 42.0);
      std::vector<double> magnitude(size, 42.0);
      entry.raw_phase_and_magnitude(b.data(), a.data(), factor, phi.data(), magnitude.data(), count,
                                    modulus_ratio);
      EXPECT_TRUE(same_bits(phi, phi_alone));
      EXPECT_TRUE(same_bits(magnitude, magnitude_alone));
    }
  }
}

// The public pass, with the chosen entry and the portable one forced, at
// lengths that leave partial vectors, with exponents inside and beyond the
// normal range, and over a positive real denominator (a filter without
// feedback, the raw phase's form of its own): the bits of phase_angles and
// coefficient_magnitude called one after the other.
TEST(CoefficientPhaseAndMagnitude, IsEachComputationAloneBitForBit) {
  const std::vector<complex_value> b = magnitude_inputs(9);
  const std::vector<complex_value> mixed = magnitude_inputs(10);
  const std::vector<complex_value> positive_real(b.size(), complex_value{1.5, 0.0});
  for (const bool forced : {false, true}) {
    grid_kernels_force_portable(forced);
    for (const std::vector<complex_value> *a : {&mixed, &positive_real}) {
      for (const std::size_t n : {std::size_t{1}, std::size_t{6}, b.size()}) {
        for (const int32_t exponent : {0, -7, 1023, -1022, 1030, -1100}) {
          SCOPED_TRACE(testing::Message()
                       << forced << " " << (a == &mixed) << " " << n << " " << exponent);
          const std::span<const complex_value> bn{b.data(), n};
          const std::span<const complex_value> an{a->data(), n};
          std::vector<double> phi_alone(n);
          std::vector<double> magnitude_alone(n);
          phase_angles(bn, an, phi_alone);
          coefficient_magnitude(bn, an, exponent, magnitude_alone);
          std::vector<double> phi(n, 42.0);
          std::vector<double> magnitude(n, 42.0);
          coefficient_phase_and_magnitude(bn, an, exponent, phi, magnitude);
          EXPECT_TRUE(same_bits(phi, phi_alone));
          EXPECT_TRUE(same_bits(magnitude, magnitude_alone));
        }
      }
    }
  }
  grid_kernels_force_portable(false);
}
