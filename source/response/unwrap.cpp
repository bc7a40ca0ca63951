// Phase unwrapping, phase delay and group delay in one sweep, in whole
// counts of half turns added to the raw phase once (unwrap.h). The jump
// decisions are the literal ones: each difference is that of the two
// elements as they stand, here formed exactly enough from their raw phases
// and counts. The counts change only at events, elements whose raw
// difference to the one before is beyond pi/2 (a whole-turn jump is one
// beyond pi). The sweep looks for events by blocks of differences a short
// stretch ahead and fills each stretch between them in loops without a
// branch, the counts' multiples of pi formed once a stretch, while the
// stretch is still in the first-level cache.
#include "response/unwrap.h"

#include "response/double_double.h"
#include "response/grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// pi - grid_pi, rounded: pi as grid_pi + pi_low to about 2^-107 relative.
constexpr double pi_low = 1.2246467991473532e-16;

// m pi as a normalised double-double: m grid_pi exactly by two_prod (|m| <
// 2^31 keeps it in range), m pi_low with an error below 2^-53 of itself.
double_double<double> half_turns_offset(double m) {
  const double_double<double> p = two_prod(m, grid_pi);
  return fast_two_sum(p.hi, p.lo + m * pi_low);
}

// a + offset, rounded once but for the rounding of the low parts' sum
// (some 2^-53 of an ulp): the sum of the high parts is exact.
double add_offset(double a, double a_low, double_double<double> offset) {
  const double_double<double> s = two_sum(a, offset.hi);
  return s.hi + (s.lo + (a_low + offset.lo));
}

// (phi + m pi) - (before + m_before pi), rounded once, for the elements
// whose counts differ.
double difference_across_turns(double phi, double before, double m, double m_before) {
  const double_double<double> d = two_sum(phi, -before);
  return add_offset(d.hi, d.lo, half_turns_offset(m - m_before));
}

// d > threshold or d < -threshold (neither for NaN), threshold positive.
bool is_jump(double d, double threshold) { return std::fabs(d) > threshold; }

// The step of a jump d: -step above the threshold, +step below.
double jump_step(double d, double threshold, double step) { return d > threshold ? -step : step; }

// Differences looked at together, with no branch between them.
constexpr std::size_t jump_block = 8;

// Elements looked ahead for an event before the stretch up to it is
// filled: 4 kB of each array, so that the fill finds the raw phase and the
// grid where the look ahead left them.
constexpr std::size_t sweep_length = 512;

// The first l in from ... to - 1 whose raw difference to element l - 1 is
// beyond pi/2, or to. A block at a time, as the arrays rarely jump.
std::size_t next_event(std::span<const double> phi, std::size_t from, std::size_t to) {
  std::size_t l = from;
  for (; l + jump_block <= to; l += jump_block) {
    bool any = false;
    for (std::size_t k = l; k < l + jump_block; ++k) {
      any |= is_jump(phi[k] - phi[k - 1], grid_half_pi);
    }
    if (any) {
      break;
    }
  }
  for (; l < to; ++l) {
    if (is_jump(phi[l] - phi[l - 1], grid_half_pi)) {
      return l;
    }
  }
  return to;
}

// The counts of the elements from the last event on: whole, that of the
// whole turns alone, and all, that of both rules, with their multiples of
// pi.
struct stretch_counts {
  double whole = 0.0;
  double all = 0.0;
  double_double<double> whole_offset{0.0, 0.0};
  double_double<double> all_offset{0.0, 0.0};
};

struct phase_group {
  std::span<const double> phi;
  std::span<const double> w;
  std::span<double> response;
  std::span<double> phase_delay;
  std::span<double> group_delay;
};

// phi + offset rounded once where turned, phi itself where not.
template <bool turned> double turned_by(double phi, double_double<double> offset) {
  return turned ? add_offset(phi, 0.0, offset) : phi;
}

// Elements first ... last - 1 (first >= 1) of a stretch whose counts are
// those of the element before, so that each group delay is that of the raw
// difference.
template <bool whole_turned, bool all_turned>
void fill_counted(const phase_group &g, std::size_t first, std::size_t last,
                  const stretch_counts &k) {
  const double *phi = g.phi.data();
  const double *w = g.w.data();
  for (std::size_t j = first; j < last; ++j) {
    g.response[j] = turned_by<whole_turned>(phi[j], k.whole_offset);
    g.phase_delay[j] = -(turned_by<all_turned>(phi[j], k.all_offset) / w[j]);
    g.group_delay[j] = (-1.0 / (w[j] - w[j - 1])) * (phi[j] - phi[j - 1]);
  }
}

void fill_stretch(const phase_group &g, std::size_t first, std::size_t last,
                  const stretch_counts &k) {
  if (k.whole == 0.0) {
    k.all == 0.0 ? fill_counted<false, false>(g, first, last, k)
                 : fill_counted<false, true>(g, first, last, k);
  } else {
    k.all == 0.0 ? fill_counted<true, false>(g, first, last, k)
                 : fill_counted<true, true>(g, first, last, k);
  }
}

// Both decisions at event l, each on the difference of l to l - 1 as they
// stand under its rule, the counts from l on, and the three values of l.
void take_event(const phase_group &g, std::size_t l, stretch_counts &k) {
  const double phi = g.phi[l];
  const double before = g.phi[l - 1];
  const double d = phi - before;
  const double whole_before = k.whole;
  const double all_before = k.all;
  if (is_jump(d, grid_pi)) {
    k.whole += jump_step(d, grid_pi, 2.0);
    k.whole_offset = half_turns_offset(k.whole);
  }
  // The half-turn rule sees the whole turns taken here, and shares with
  // element l - 1 every half turn before.
  const double d_whole =
      k.whole == whole_before ? d : difference_across_turns(phi, before, k.whole, whole_before);
  k.all += k.whole - whole_before;
  if (is_jump(d_whole, grid_half_pi)) {
    k.all += jump_step(d_whole, grid_half_pi, 1.0);
  }
  if (k.all != all_before) {
    k.all_offset = half_turns_offset(k.all);
  }
  const double d_all =
      k.all == all_before ? d : difference_across_turns(phi, before, k.all, all_before);
  g.response[l] = unwrap_turned_phase(phi, k.whole);
  g.phase_delay[l] = -(unwrap_turned_phase(phi, k.all) / g.w[l]);
  g.group_delay[l] = (-1.0 / (g.w[l] - g.w[l - 1])) * d_all;
}

} // namespace

double unwrap_turned_phase(double phi, double half_turns) {
  return half_turns == 0.0 ? phi : add_offset(phi, 0.0, half_turns_offset(half_turns));
}

void unwrap_phase_group(std::span<const double> phi, std::span<const double> w,
                        std::span<double> phase_response, std::span<double> phase_delay,
                        std::span<double> group_delay) {
  const std::size_t n = phi.size();
  if (n == 0) {
    return;
  }
  phase_response[0] = phi[0];
  if (n == 1) {
    phase_delay[0] = 0.0;
    group_delay[0] = 0.0;
    return;
  }
  const double first_step = phi[1] - phi[0];
  phase_delay[0] =
      -(unwrap_turned_phase(
            phi[1], is_jump(first_step, grid_pi) ? jump_step(first_step, grid_pi, 2.0) : 0.0) /
        w[1]);
  const phase_group g{phi, w, phase_response, phase_delay, group_delay};
  stretch_counts k;
  std::size_t l = 1;
  while (l < n) {
    const std::size_t ahead = std::min(n, l + sweep_length);
    const std::size_t event = next_event(phi, l, ahead);
    fill_stretch(g, l, event, k);
    l = event;
    if (event < ahead) {
      take_event(g, event, k);
      ++l;
    }
  }
  group_delay[0] = group_delay[1];
}
