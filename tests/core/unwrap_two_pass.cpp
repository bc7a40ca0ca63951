// The three passes of unwrap_two_pass.h as the project shipped them before
// the one sweep, kept as the tests' reference: each pass finds its jumps by
// blocks of differences and fills the stretches between them, the
// half-turn pass over the whole-turn pass's counts in place. The arithmetic
// of a step is the sweep's own (unwrap_arithmetic.h).
#include "unwrap_two_pass.h"

#include "response/double_double.h"
#include "response/grid.h"
#include "response/unwrap.h"
#include "response/unwrap_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Differences looked at together, with no branch between them.
constexpr std::size_t jump_block = 8;

// The first l >= from whose raw difference to element l - 1 is beyond the
// threshold, or where counts (when given) differ from element l - 1, or
// phi.size(). A block at a time, as the arrays rarely jump.
std::size_t next_event(std::span<const double> phi, const double *counts, std::size_t from,
                       double threshold) {
  const auto event = [&](std::size_t k) {
    return is_jump(phi[k] - phi[k - 1], threshold) ||
           (counts != nullptr && counts[k] != counts[k - 1]);
  };
  std::size_t l = from;
  for (; l + jump_block <= phi.size(); l += jump_block) {
    bool any = false;
    for (std::size_t k = l; k < l + jump_block; ++k) {
      any |= is_jump(phi[k] - phi[k - 1], threshold);
      if (counts != nullptr) {
        any |= counts[k] != counts[k - 1];
      }
    }
    if (any) {
      break;
    }
  }
  for (; l < phi.size(); ++l) {
    if (event(l)) {
      return l;
    }
  }
  return phi.size();
}

// turned[j] = phi[j] + m pi for first <= j < last, each rounded once (phi
// itself where m is 0).
template <typename Store>
void fill_turned(std::span<const double> phi, std::size_t first, std::size_t last, double m,
                 Store store) {
  if (m == 0.0) {
    for (std::size_t j = first; j < last; ++j) {
      store(j, phi[j]);
    }
    return;
  }
  const double_double<double> offset = half_turns_offset(m);
  for (std::size_t j = first; j < last; ++j) {
    store(j, add_offset(phi[j], 0.0, offset));
  }
}

} // namespace

namespace two_pass {

void whole_turn_pass(std::span<const double> phi, std::span<double> half_turns,
                     std::span<double> phase_response) {
  // Both elements carry the same turns when the difference is taken, so it
  // is the difference of their raw phases.
  const std::size_t n = phi.size();
  const auto fill = [&](std::size_t first, std::size_t last, double m) {
    std::fill(half_turns.begin() + static_cast<std::ptrdiff_t>(first),
              half_turns.begin() + static_cast<std::ptrdiff_t>(last), m);
    fill_turned(phi, first, last, m, [&](std::size_t j, double v) { phase_response[j] = v; });
  };
  double m = 0.0;
  std::size_t first = 0;
  while (first < n) {
    const std::size_t jump = next_event(phi, nullptr, first + 1, grid_pi);
    fill(first, jump, m);
    if (jump == n) {
      return;
    }
    m += jump_step(phi[jump] - phi[jump - 1], grid_pi, 2.0);
    first = jump;
  }
}

void half_turn_pass(std::span<const double> phi, std::span<double> half_turns,
                    std::span<const double> w, std::span<double> phase_delay) {
  const std::size_t n = phi.size();
  if (n == 1) {
    phase_delay[0] = 0.0;
    return;
  }
  if (n == 0) {
    return;
  }
  phase_delay[0] = -(unwrap_turned_phase(phi[1], half_turns[1]) / w[1]);
  const auto fill = [&](std::size_t first, std::size_t last, double m) {
    std::fill(half_turns.begin() + static_cast<std::ptrdiff_t>(first),
              half_turns.begin() + static_cast<std::ptrdiff_t>(last), m);
    fill_turned(phi, first, last, m,
                [&](std::size_t j, double v) { phase_delay[j] = -(v / w[j]); });
  };
  // Between events the whole-turn counts agree and nothing jumps: each
  // element keeps the count of the one before (before, and whole_before
  // before this pass). At an event, the whole-turn count plus this pass's
  // shift so far, and one step where the difference as it stands jumps.
  // half_turns[l] still holds the whole-turn count of every l not yet
  // filled.
  double shift = 0.0;
  double before = half_turns[0]; // the final count of element l - 1
  double whole_before = half_turns[0];
  std::size_t first = 1;
  double m_first = half_turns[1];
  std::size_t l = 1;
  while (l < n) {
    const std::size_t event = next_event(phi, half_turns.data(), l, grid_half_pi);
    if (event == n) {
      break;
    }
    const double whole = half_turns[event];
    double m = whole + shift;
    const double d = whole == whole_before
                         ? phi[event] - phi[event - 1]
                         : difference_across_turns(phi[event], phi[event - 1], m, before);
    if (is_jump(d, grid_half_pi)) {
      const double step = jump_step(d, grid_half_pi, 1.0);
      shift += step;
      m += step;
    }
    if (event == first) {
      m_first = m;
    } else if (m != m_first) {
      fill(first, event, m_first);
      first = event;
      m_first = m;
    }
    whole_before = whole;
    before = m;
    l = event + 1;
  }
  fill(first, n, m_first);
}

void group_delay(std::span<const double> phi, std::span<const double> half_turns,
                 std::span<const double> w, std::span<double> delay) {
  const std::size_t n = phi.size();
  if (n < 2) {
    if (n == 1) {
      delay[0] = 0.0;
    }
    return;
  }
  for (std::size_t q = 1; q < n; ++q) {
    delay[q] = (-1.0 / (w[q] - w[q - 1])) * (phi[q] - phi[q - 1]);
  }
  // Where the counts differ, the difference across their turns.
  for (std::size_t q = 1; q < n; ++q) {
    if (half_turns[q] != half_turns[q - 1]) {
      delay[q] = (-1.0 / (w[q] - w[q - 1])) *
                 difference_across_turns(phi[q], phi[q - 1], half_turns[q], half_turns[q - 1]);
    }
  }
  delay[0] = delay[1];
}

} // namespace two_pass
