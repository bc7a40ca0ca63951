// The frequency half of the plain-double peer: points in blocks of 16, each
// block's units e^{-jw} as one exact base times 16 fixed steps, and every
// polynomial evaluated by Horner's rule across the block in one loop that
// is vectorised (and may contract into fused operations). The C
// library's atan2 costs hundreds of nanoseconds on some of these arguments
// and no compiler vectorises it, so the peer has its own, branch-free.
#include "plain_peer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int32_t block = 16;

// atan2(y, x) within a few units in the last place: the ratio t of the
// smaller to the larger magnitude, above tan(pi/8) moved to (t - 1)/(t + 1)
// (atan t = pi/4 + atan of that), then a least-squares polynomial in t^2
// (fitted to 2e-16 on [0, tan(pi/8)]), then the octant and the sign.
inline double plain_atan2(double y, double x) {
  constexpr double coefficients[] = {
      -0.3333333333333325,  0.19999999999901275, -0.14285714266539506, 0.11111109662900268,
      -0.09090853344129342, 0.07691068361407245, -0.06649743882366685, 0.05737080629289906,
      -0.04485655846626989, 0.022780530526983894};
  constexpr double pi = std::numbers::pi;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const double larger = ax < ay ? ay : ax;
  const double smaller = ax < ay ? ax : ay;
  // Both quotients are formed everywhere and one kept, so that the loop
  // has no branch.
  const double ratio = smaller / larger;
  const double t = larger > 0.0 ? ratio : 0.0;
  const bool moved = t > 0.41421356237309503;
  const double shifted = (t - 1.0) / (t + 1.0);
  const double r = moved ? shifted : t;
  const double s = r * r;
  double p = coefficients[9];
  for (int j = 8; j >= 0; --j) {
    p = p * s + coefficients[j];
  }
  double angle = r + r * s * p + (moved ? pi / 4 : 0.0);
  angle = ax < ay ? pi / 2 - angle : angle;
  angle = x < 0.0 ? pi - angle : angle;
  return std::copysign(angle, y);
}

// u[k] = e^{-j pi (first + k) / n} for k < 16: the block's base times the
// step e^{-j pi k / n}.
struct unit_steps {
  double re[block];
  double im[block];
};

unit_steps steps_of(int32_t n) {
  unit_steps s{};
  for (int32_t k = 0; k < block; ++k) {
    const double w = std::numbers::pi * k / n;
    s.re[k] = std::cos(w);
    s.im[k] = -std::sin(w);
  }
  return s;
}

void block_units(const unit_steps &s, int32_t first, int32_t n, double *__restrict ur,
                 double *__restrict ui) {
  const double w = std::numbers::pi * first / n;
  const double br = std::cos(w);
  const double bi = -std::sin(w);
  for (int32_t k = 0; k < block; ++k) {
    ur[k] = br * s.re[k] - bi * s.im[k];
    ui[k] = br * s.im[k] + bi * s.re[k];
  }
}

// Four points in one vector of the compiler's (GCC's vector extension, as
// wide as AVX2 where the file is built for it), for Horner's rule: left to
// itself the compiler keeps the block's sums in memory and runs the points
// one at a time.
using four_points = double __attribute__((vector_size(32)));
constexpr int32_t block_vectors = block / 4;

// p(u) = sum c[k] u^k and q(u) = sum k c[k] u^k for the 16 units.
void horner_pair(std::span<const double> c, const double *__restrict ur,
                 const double *__restrict ui, double *__restrict pr_out, double *__restrict pi_out,
                 double *__restrict qr_out, double *__restrict qi_out) {
  four_points u_re[block_vectors], u_im[block_vectors];
  four_points pr[block_vectors] = {}, pi[block_vectors] = {}, qr[block_vectors] = {},
              qi[block_vectors] = {};
  std::memcpy(u_re, ur, sizeof u_re);
  std::memcpy(u_im, ui, sizeof u_im);
  for (std::size_t j = c.size(); j-- > 0;) {
    const double cj = c[j];
    const double dj = static_cast<double>(j) * cj;
    for (int32_t k = 0; k < block_vectors; ++k) {
      const four_points r = pr[k] * u_re[k] - pi[k] * u_im[k] + cj;
      const four_points i = pr[k] * u_im[k] + pi[k] * u_re[k];
      const four_points s = qr[k] * u_re[k] - qi[k] * u_im[k] + dj;
      const four_points t = qr[k] * u_im[k] + qi[k] * u_re[k];
      pr[k] = r;
      pi[k] = i;
      qr[k] = s;
      qi[k] = t;
    }
  }
  std::memcpy(pr_out, pr, sizeof pr);
  std::memcpy(pi_out, pi, sizeof pi);
  std::memcpy(qr_out, qr, sizeof qr);
  std::memcpy(qi_out, qi, sizeof qi);
}

// The three frequency lists of one block, for all 16 points (so that the
// loops vectorise), count of them kept.
struct block_lists {
  alignas(64) double magnitude[block];
  alignas(64) double phase[block];
  alignas(64) double group_delay[block];

  void keep(int32_t first, int32_t count, plain_lists &out) const {
    std::copy_n(magnitude, count, out.magnitude.begin() + first);
    std::copy_n(phase, count, out.phase.begin() + first);
    std::copy_n(group_delay, count, out.group_delay.begin() + first);
  }
};

// Magnitude |B| / |A|, raw phase arg(B conj A), group delay
// Re(B'/B) - Re(A'/A) from the values of one block.
void finish_block(const double *__restrict br, const double *__restrict bi,
                  const double *__restrict dbr, const double *__restrict dbi,
                  const double *__restrict ar, const double *__restrict ai,
                  const double *__restrict dar, const double *__restrict dai, block_lists &out) {
  for (int32_t k = 0; k < block; ++k) {
    const double b2 = br[k] * br[k] + bi[k] * bi[k];
    const double a2 = ar[k] * ar[k] + ai[k] * ai[k];
    out.magnitude[k] = std::sqrt(b2 / a2);
    out.group_delay[k] =
        (dbr[k] * br[k] + dbi[k] * bi[k]) / b2 - (dar[k] * ar[k] + dai[k] * ai[k]) / a2;
    out.phase[k] = plain_atan2(bi[k] * ar[k] - br[k] * ai[k], br[k] * ar[k] + bi[k] * ai[k]);
  }
}

// For roots r: the product of 1 - r u into (pr, pi) and the sum of
// Re(r u / (1 - r u)) into sum.
void root_block(std::span<const std::complex<double>> roots, const double *__restrict ur,
                const double *__restrict ui, double *__restrict pr, double *__restrict pi,
                double *__restrict sum) {
  for (int32_t k = 0; k < block; ++k) {
    pr[k] = 1.0;
    pi[k] = 0.0;
    sum[k] = 0.0;
  }
  for (const std::complex<double> r : roots) {
    const double rr = r.real();
    const double ri = r.imag();
    for (int32_t k = 0; k < block; ++k) {
      const double vr = rr * ur[k] - ri * ui[k];
      const double vi = rr * ui[k] + ri * ur[k];
      const double fr = 1.0 - vr;
      const double fi = -vi;
      const double f2 = fr * fr + fi * fi;
      sum[k] += (vr * fr + vi * fi) / f2;
      const double nr = pr[k] * fr - pi[k] * fi;
      const double ni = pr[k] * fi + pi[k] * fr;
      pr[k] = nr;
      pi[k] = ni;
    }
  }
}

} // namespace

void plain_coefficient_frequency(std::span<const double> b, std::span<const double> a, int32_t n,
                                 plain_lists &out) {
  const unit_steps steps = steps_of(n);
  alignas(64) double ur[block], ui[block];
  alignas(64) double br[block], bi[block], dbr[block], dbi[block];
  alignas(64) double ar[block], ai[block], dar[block], dai[block];
  for (int32_t first = 0; first < n; first += block) {
    block_units(steps, first, n, ur, ui);
    horner_pair(b, ur, ui, br, bi, dbr, dbi);
    horner_pair(a, ur, ui, ar, ai, dar, dai);
    block_lists lists;
    finish_block(br, bi, dbr, dbi, ar, ai, dar, dai, lists);
    lists.keep(first, std::min(block, n - first), out);
  }
}

void plain_root_frequency(std::span<const std::complex<double>> zeroes,
                          std::span<const std::complex<double>> poles, double gain, int32_t n,
                          plain_lists &out) {
  const unit_steps steps = steps_of(n);
  alignas(64) double ur[block], ui[block];
  alignas(64) double br[block], bi[block], bsum[block];
  alignas(64) double ar[block], ai[block], asum[block];
  for (int32_t first = 0; first < n; first += block) {
    block_units(steps, first, n, ur, ui);
    root_block(zeroes, ur, ui, br, bi, bsum);
    root_block(poles, ur, ui, ar, ai, asum);
    block_lists lists;
    for (int32_t k = 0; k < block; ++k) {
      const double b2 = br[k] * br[k] + bi[k] * bi[k];
      const double a2 = ar[k] * ar[k] + ai[k] * ai[k];
      lists.magnitude[k] = std::sqrt(b2 / a2) * std::fabs(gain);
      lists.group_delay[k] = asum[k] - bsum[k];
      // arg of the gain: pi more where it is negative.
      const double phase =
          plain_atan2(bi[k] * ar[k] - br[k] * ai[k], br[k] * ar[k] + bi[k] * ai[k]);
      lists.phase[k] =
          gain < 0.0 ? phase + (phase > 0.0 ? -std::numbers::pi : std::numbers::pi) : phase;
    }
    lists.keep(first, std::min(block, n - first), out);
  }
}
