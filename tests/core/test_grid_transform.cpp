// The transform stage of the grid evaluation: its values against 113-bit
// Horner sums wherever its bound vouches, on long filters of every shape
// the stage takes (pairs packed from an odd and an even count, the longest
// array a grid allows, deep zeroes the bound must refuse), its verdicts,
// every kernel entry's bits, and the evaluation that keeps its values.
#include "comb_power.h"
#include "quad_reference.h"
#include "response/certified_horner.h"
#include "response/grid_evaluation.h"
#include "response/grid_kernels.h"
#include "response/grid_transform.h"
#include "response/unit_values.h"
#include "windowed_sinc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// c times 1 - 2 cos(w) z^-1 + z^-2: a double zero pair on the circle at w.
std::vector<double> with_zero_pair(const std::vector<double> &c, double w) {
  const double middle = -2.0 * std::cos(w);
  std::vector<double> out(c.size() + 2, 0.0);
  for (std::size_t k = 0; k < c.size(); ++k) {
    out[k] += c[k];
    out[k + 1] += middle * c[k];
    out[k + 2] += c[k];
  }
  return out;
}

// A lowpass of 301 taps times a zero pair at the grid's own w_100 of 512
// points, squared, and a single pair at w_161: values near 1e-16 of the
// coefficients there (the rounding of the products puts the zeroes off the
// points), which the bound still vouches for.
std::vector<double> zeroes_near_grid_points() {
  const std::vector<double> lowpass = windowed_sinc(301, 0.2);
  const double w100 = grid_radian_frequency(100, 512);
  return scaled(with_zero_pair(with_zero_pair(with_zero_pair(lowpass, w100), w100),
                               grid_radian_frequency(161, 512)));
}

// (1 - z^-64)^4, scaled: zeroes of multiplicity 4 at every w = 2 pi q / 64,
// on points 16 q of a grid of 512 (within 1e-16: the grid's w_i is a
// double), where the values lie near 1e-60 of the coefficients.
std::vector<double> comb_on_grid_points() { return scaled(comb_power(64, 4)); }

// The stage's values and verdicts for c on a grid of n points, through the
// chosen kernel entry.
struct transform_out {
  std::vector<complex_value> values;
  std::vector<std::uint8_t> vouched;
};

// The unit tables of a grid of n points and the stage's room for arrays of
// up to longest coefficients, cleared.
struct transform_fixture {
  std::vector<double> storage;
  unit_tables tables;
  std::vector<std::byte> bytes;
  grid_transform_room room;

  transform_fixture(int32_t n, std::size_t longest)
      : storage(unit_tables_size(n)), tables(unit_tables_build(n, storage)),
        bytes(grid_transform_room_bytes(n, longest)),
        room(grid_transform_carve(n, longest, bytes)) {
    grid_transform_clear(room);
  }
  // The tables and the room point into the storage and the bytes.
  transform_fixture(const transform_fixture &) = delete;
  transform_fixture &operator=(const transform_fixture &) = delete;
};

transform_out transform_of(const std::vector<double> &c, int32_t n) {
  const transform_fixture f(n, c.size());
  const transform_values t = grid_transform_values_of(f.room, f.tables, c, 0);
  const auto size = static_cast<std::size_t>(n);
  transform_out out{{t.values, t.values + size}, std::vector<std::uint8_t>(size)};
  for (std::size_t i = 0; i < size; ++i) {
    out.vouched[i] = t.refused[i] == 0 ? 1 : 0;
  }
  return out;
}

struct transform_case {
  std::string name;
  std::vector<double> coefficients; // scaled
  int32_t n;
  double least_share_vouched;
};

void PrintTo(const transform_case &c, std::ostream *os) { *os << c.name; }

class TransformValues : public ::testing::TestWithParam<transform_case> {};

} // namespace

// Wherever the bound vouches, the value is within the tolerance of the
// 113-bit sum; the bound vouches for the share of points each filter should
// give it (all but the deep zeroes), and refuses the points beside a zero
// pair put between two grid points.
TEST_P(TransformValues, AreWithinTheToleranceWhereverTheBoundVouches) {
  const transform_case &c = GetParam();
  ASSERT_TRUE(grid_transform_applies(c.n, c.coefficients.size()));
  const transform_out out = transform_of(c.coefficients, c.n);
  int32_t vouched = 0;
  double worst = 0.0;
  for (int32_t i = 0; i < c.n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (out.vouched[at] == 0) {
      continue;
    }
    ++vouched;
    const quad_complex exact = exact_value(c.coefficients, i, c.n);
    const double relative = distance(out.values[at], exact) / modulus(exact);
    worst = std::max(worst, relative);
    ASSERT_LE(relative, acceptance_tolerance) << "point " << i;
  }
  EXPECT_GE(vouched, c.least_share_vouched * c.n) << "worst relative error " << worst;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, TransformValues,
    ::testing::Values(
        transform_case{"sinc_1001_on_1024", scaled(windowed_sinc(1001, 0.1)), 1024, 1.0},
        transform_case{"sinc_301_on_256_odd_count", scaled(windowed_sinc(301, 0.3)), 256, 1.0},
        transform_case{"random_300_on_512", scaled(random_coefficients(300, 7)), 512, 1.0},
        transform_case{"random_512_on_256_longest", scaled(random_coefficients(512, 11)), 256, 1.0},
        transform_case{"zeroes_near_grid_points", zeroes_near_grid_points(), 512, 1.0},
        transform_case{"comb_zeroes_at_grid_points", comb_on_grid_points(), 512, 0.9},
        // Grids whose points lie between the transforms' angles: the
        // series in the offsets, up to pi/8192 from the nearest angle.
        transform_case{"sinc_501_on_3001", scaled(windowed_sinc(501, 0.1)), 3001, 1.0},
        transform_case{"sinc_511_on_2049_longest", scaled(windowed_sinc(511, 0.25)), 2049, 1.0},
        transform_case{"random_400_on_2500", scaled(random_coefficients(400, 5)), 2500, 1.0}),
    [](const auto &info) { return info.param.name; });

// The bound refuses the points of the comb's zeroes, whose values are far
// below what the transforms' errors allow, and vouches for every other,
// those beside the zeroes included.
TEST(TransformVerdicts, RefuseThePointsOfTheZeroesAlone) {
  const std::vector<double> c = comb_on_grid_points();
  const transform_out out = transform_of(c, 512);
  for (int32_t i = 0; i < 512; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.vouched[static_cast<std::size_t>(i)] == 0, i % 16 == 0)
        << "|v| = " << modulus(exact_value(c, i, 512));
  }
}

// Every vector entry gives the portable entry's values and verdicts, bit
// for bit.
TEST(TransformEntries, GiveThePortableBits) {
  if (grid_kernel_table().size() == 1) {
    GTEST_SKIP() << "this processor runs the portable entry alone: no other entry to compare";
  }
  const std::vector<double> c = scaled(windowed_sinc(601, 0.15));
  for (const int32_t n : {512, 2048}) {
    SCOPED_TRACE(n);
    grid_kernels_force_portable(true);
    const transform_out portable = transform_of(c, n);
    for (const grid_kernels &entry : grid_kernel_table().subspan(1)) {
      SCOPED_TRACE(entry.name);
      grid_kernels_force(&entry);
      const transform_out other = transform_of(c, n);
      EXPECT_EQ(std::memcmp(other.values.data(), portable.values.data(),
                            portable.values.size() * sizeof(complex_value)),
                0);
      EXPECT_EQ(other.vouched, portable.vouched);
    }
    grid_kernels_force_portable(false);
  }
}

// The evaluation keeps the transform's value at the points the plain stage
// sends on and the transform vouches for (most of a long lowpass's
// stopband), and every value it returns is within the tolerance of the
// 113-bit sum, the comb's zeroes included, which go on to the later stages.
TEST(TransformInTheEvaluation, KeepsItsValuesWhereItVouches) {
  struct evaluation_case {
    std::vector<double> c;
    int32_t n;
    int32_t least_from_the_transform;
  };
  for (const evaluation_case &e : {evaluation_case{scaled(windowed_sinc(1001, 0.1)), 1024, 512},
                                   evaluation_case{comb_on_grid_points(), 512, 0}}) {
    SCOPED_TRACE(e.c.size());
    const transform_out out = transform_of(e.c, e.n);
    std::vector<std::byte> workspace(grid_evaluation_workspace_size(e.n, e.c.size()));
    std::vector<complex_value> values(static_cast<std::size_t>(e.n));
    ASSERT_EQ(grid_evaluate(e.c, workspace, values), 0);
    int32_t from_the_transform = 0;
    for (int32_t i = 0; i < e.n; ++i) {
      SCOPED_TRACE(i);
      const auto at = static_cast<std::size_t>(i);
      // The 113-bit sum errs by some 1e-31 of the coefficients, more than
      // the comb's values at its zeroes: there the 1152-bit evaluation is
      // the reference.
      const quad_complex exact = [&] {
        if (out.vouched[at] != 0) {
          return exact_value(e.c, i, e.n);
        }
        const complex_value deep = certified_evaluate(e.c, i, e.n, 1.0, 2).value;
        return quad_complex{deep.re, deep.im};
      }();
      EXPECT_LE(distance(values[at], exact), acceptance_tolerance * modulus(exact));
      if (out.vouched[at] != 0 &&
          std::memcmp(&values[at], &out.values[at], sizeof(complex_value)) == 0) {
        ++from_the_transform;
      }
    }
    EXPECT_GE(from_the_transform, e.least_from_the_transform);
  }
}

// The stage runs for a long lowpass, most of whose grid is stopband that
// the plain stage sends on, and not for random coefficients, whose values
// are nowhere small: there double-double Horner's rule on the few points
// sent on costs less than the transforms.
TEST(TransformDecision, PaysWhereManyPointsAreSmall) {
  struct decision_case {
    std::vector<double> c;
    int32_t n;
    bool pays;
  };
  for (const decision_case &d : {decision_case{scaled(windowed_sinc(1001, 0.1)), 1024, true},
                                 decision_case{scaled(random_coefficients(300, 7)), 512, false}}) {
    SCOPED_TRACE(d.c.size());
    const transform_fixture f(d.n, d.c.size());
    EXPECT_EQ(grid_transform_pays(f.room, f.tables, d.c), d.pays);
    EXPECT_EQ(grid_transform_of(f.room, f.tables, d.c, 0).values != nullptr, d.pays);
  }
}
