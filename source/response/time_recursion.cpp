// Time responses from known inputs. The literal recursion adds b[j]*x[i-j]
// from 0 upwards, then subtracts a[k]*y[i-k]. With a unit step every x is 1,
// so the numerator part of sample i is the running sum of b[0..i], formed by
// the same additions in the same order. With a unit impulse every term but
// b[i]*1 is b[j]*0, which is a zero that leaves the sum (+0 from the start)
// unchanged as long as b[j] is finite; with a coefficient that is not
// finite the literal recursion is run as it stands.
#include "response/time_recursion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// y[i] = y[i] - sum_{k=1..min(i, na-1)} a[k] y[i-k], in rising k, with y[i]
// holding the numerator part on entry.
void feedback(std::span<const double> a, std::span<double> y) {
  if (a.size() <= 1) {
    return;
  }
  for (std::size_t i = 1; i < y.size(); ++i) {
    const std::size_t last_k = std::min(a.size() - 1, i);
    double sum = y[i];
    for (std::size_t k = 1; k <= last_k; ++k) {
      sum -= a[k] * y[i - k];
    }
    y[i] = sum;
  }
}

// The numerator part of the impulse response.
void impulse_numerator(std::span<const double> b, std::span<double> y) {
  const bool finite = std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v); });
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (finite) {
      y[i] = i < b.size() ? 0.0 + b[i] : 0.0;
      continue;
    }
    double sum = 0.0;
    const std::size_t last_j = std::min(b.size(), i + 1);
    for (std::size_t j = 0; j < last_j; ++j) {
      sum += b[j] * (j == i ? 1.0 : 0.0);
    }
    y[i] = sum;
  }
}

// The numerator part of the step response.
void step_numerator(std::span<const double> b, std::span<double> y) {
  double running = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (i < b.size()) {
      running += b[i];
    }
    y[i] = running;
  }
}

// The feedback of two sequences in one loop.
void feedback_pair(std::span<const double> a, std::span<double> y, std::span<double> z) {
  if (a.size() <= 1) {
    return;
  }
  for (std::size_t i = 1; i < y.size(); ++i) {
    const std::size_t last_k = std::min(a.size() - 1, i);
    double sum_y = y[i];
    double sum_z = z[i];
    for (std::size_t k = 1; k <= last_k; ++k) {
      sum_y -= a[k] * y[i - k];
      sum_z -= a[k] * z[i - k];
    }
    y[i] = sum_y;
    z[i] = sum_z;
  }
}

} // namespace

void impulse_response(std::span<const double> b, std::span<const double> a, std::span<double> y) {
  impulse_numerator(b, y);
  feedback(a, y);
}

void step_response(std::span<const double> b, std::span<const double> a, std::span<double> y) {
  step_numerator(b, y);
  feedback(a, y);
}

void step_and_impulse_responses(std::span<const double> b, std::span<const double> a,
                                std::span<double> step, std::span<double> impulse) {
  step_numerator(b, step);
  impulse_numerator(b, impulse);
  feedback_pair(a, step, impulse);
}
