// The time half of the plain-double peer: the literal recursion
// y[i] = sum b[j] x[i-j] - sum a[k] y[i-k], impulse and step side by side in
// one loop (two independent chains hide each other's latency). Compiled
// without contraction, so these are the literal recursion's values.
#include "plain_peer.h"

#include <algorithm>

void plain_step_and_impulse(std::span<const double> b, std::span<const double> a,
                            plain_lists &out) {
  const std::size_t n = out.impulse.size();
  double *y = out.impulse.data();
  double *s = out.step.data();
  // The numerator parts: b[i] for the impulse, the running sum of b[0..i]
  // for the step.
  double running = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double bi = i < b.size() ? b[i] : 0.0;
    y[i] = bi;
    running = i < b.size() ? running + bi : running;
    s[i] = running;
  }
  for (std::size_t i = 1; i < n; ++i) {
    double yi = y[i];
    double si = s[i];
    const std::size_t order = std::min(a.size() - 1, i);
    for (std::size_t k = 1; k <= order; ++k) {
      yi -= a[k] * y[i - k];
      si -= a[k] * s[i - k];
    }
    y[i] = yi;
    s[i] = si;
  }
}
