// The shifted-basis stage: the re-expansion of a scaled coefficient array
// around 1 or -1 with its error, the values and bounds of listed points in
// that basis, and the acceptance that settles points before the
// double-double stage. shifted_basis.h holds the error analysis.
#include "response/shifted_basis.h"

#include "response/double_double.h"
#include "response/grid_evaluation.h"
#include "response/grid_kernels.h"
#include "response/redo_marks.h"

#include <algorithm>
#include <cmath>

namespace {

// 4u^2: the double-double sum's error per unit of |a.hi| + |b.hi|.
constexpr double sum_error_factor = 0x1p-104;
// What a sum or a product near underflow may lose beyond its relative
// error.
constexpr double near_underflow = 0x1p-1000;
// The smallest bound whose square the acceptance may compare.
constexpr double smallest_squared_bound = 0x1p-400;
// delta_j rounded up and divided by shifted_bound_factor u.
constexpr double slack_scale = (1.0 + 0x1p-20) / (shifted_bound_factor * unit_roundoff);

// The points of one centre waiting for a call of the kernel, and that
// centre's expansion, formed when its first points are evaluated.
struct centre_points {
  double centre;
  std::span<double> storage;
  shifted_polynomial polynomial{};
  bool expanded = false;
  int32_t points[shifted_basis_block] = {};
  int32_t count = 0;
};

} // namespace

std::size_t shifted_basis_scratch_size(std::size_t longest) {
  return 6 * std::min(longest, shifted_basis_longest);
}

shifted_polynomial shifted_basis_expand(std::span<const double> c, double centre,
                                        std::span<double> storage) {
  const std::size_t nc = c.size();
  double *hi = storage.data();
  double *lo = hi + nc;
  double *error = lo + nc;
  for (std::size_t k = 0; k < nc; ++k) {
    hi[k] = c[k];
    lo[k] = 0.0;
    error[k] = 0.0;
  }
  // Synthetic division by (x - centre), repeated: pass i runs k = nc-2
  // down to i, a[k] += centre a[k+1], and leaves entry i final. The step
  // (i, k) waits on (i, k+1) and (i-1, k) only, so the steps are taken by
  // wavefronts, level = i + (nc-2-k), whose steps are independent: the
  // chain of dependent sums is nc-1 long instead of nc^2/2. Within a
  // level, step i reads a[k+1] before step i+1 overwrites it.
  for (std::size_t level = 0; level + 1 < nc; ++level) {
    for (std::size_t i = 0; i <= level; ++i) {
      const std::size_t k = nc - 2 - level + i;
      const double_double<double> sum =
          dd_add<double>({hi[k], lo[k]}, {centre * hi[k + 1], centre * lo[k + 1]});
      error[k] = (error[k] + error[k + 1]) +
                 (sum_error_factor * (std::fabs(hi[k]) + std::fabs(hi[k + 1])) + near_underflow);
      hi[k] = sum.hi;
      lo[k] = sum.lo;
    }
  }
  // The low parts give way to the slack of each coefficient.
  for (std::size_t j = 0; j < nc; ++j) {
    lo[j] = (std::fabs(lo[j]) + error[j]) * slack_scale;
  }
  return {centre, hi, lo, static_cast<int32_t>(nc)};
}

void shifted_basis_values(const shifted_polynomial &p, const double *unit_re, const double *unit_im,
                          const int32_t *points, int32_t count, double *re, double *im,
                          double *bound) {
  double t_re[shifted_basis_block];
  double t_im[shifted_basis_block];
  double t_abs[shifted_basis_block];
  double weight[shifted_basis_block];
  double weight_before_last[shifted_basis_block];
  const int32_t padded = grid_kernel_padded(count);
  for (int32_t j = 0; j < padded; ++j) {
    const int32_t i = points[std::min(j, count - 1)];
    t_re[j] = unit_re[i] - p.centre;
    t_im[j] = unit_im[i];
    t_abs[j] = std::sqrt(t_re[j] * t_re[j] + t_im[j] * t_im[j]);
  }
  grid_kernels_chosen().shifted_horner(p.coefficients, p.slack, p.count, t_re, t_im, t_abs, padded,
                                       re, im, weight, weight_before_last);
  const double floor = p.count * near_underflow;
  for (int32_t j = 0; j < count; ++j) {
    bound[j] =
        (shifted_bound_factor * weight[j] + (1.002 + 1.001 * t_abs[j]) * weight_before_last[j]) *
            unit_roundoff +
        floor;
  }
}

void shifted_basis_stage(std::span<const double> c, const double *unit_re, const double *unit_im,
                         std::span<double> scratch, std::uint8_t *redo_for, std::uint8_t redo_bit,
                         std::span<complex_value> values) {
  const std::size_t nc = c.size();
  if (nc > shifted_basis_longest) {
    return;
  }
  centre_points centres[2] = {{1.0, scratch.subspan(0, 3 * nc)},
                              {-1.0, scratch.subspan(3 * nc, 3 * nc)}};
  auto settle = [&](centre_points &group) {
    if (!group.expanded) {
      group.polynomial = shifted_basis_expand(c, group.centre, group.storage);
      group.expanded = true;
    }
    double re[shifted_basis_block];
    double im[shifted_basis_block];
    double bound[shifted_basis_block];
    shifted_basis_values(group.polynomial, unit_re, unit_im, group.points, group.count, re, im,
                         bound);
    // Compared squared, without a square root per point. A bound below
    // 2^-400 sends the point on, as its square could underflow to 0 and
    // pass any value; a squared modulus that underflows is too small, which
    // only keeps a point from being accepted.
    const double tolerance_squared = acceptance_tolerance * acceptance_tolerance;
    for (int32_t j = 0; j < group.count; ++j) {
      if (bound[j] >= smallest_squared_bound &&
          bound[j] * bound[j] <= tolerance_squared * (re[j] * re[j] + im[j] * im[j])) {
        const auto i = static_cast<std::size_t>(group.points[j]);
        values[i] = {re[j], im[j]};
        redo_for[i] = static_cast<std::uint8_t>(redo_for[i] & ~redo_bit);
      }
    }
    group.count = 0;
  };
  const auto n = static_cast<int32_t>(values.size());
  for (int32_t i = next_marked_point(redo_for, 0, n, redo_bit); i < n;
       i = next_marked_point(redo_for, i + 1, n, redo_bit)) {
    centre_points &group = unit_re[i] >= 0.0 ? centres[0] : centres[1];
    group.points[group.count++] = i;
    if (group.count == shifted_basis_block) {
      settle(group);
    }
  }
  for (centre_points &group : centres) {
    if (group.count > 0) {
      settle(group);
    }
  }
}
