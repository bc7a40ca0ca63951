// FIR design by the window method, term for term as scipy.signal.firwin
// computes it: the ideal response of each passband as a difference of
// sincs, times the window, scaled to unit gain at one frequency.
#include "design/fir_design.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// numpy.sinc: sin(pi x) / (pi x), 1 at 0.
double sinc(double x) {
  const double y = std::numbers::pi * (x == 0 ? 1.0e-20 : x);
  return std::sin(y) / y;
}

// Edges as fractions of half the sample rate, from 0 to 1.
struct band {
  double left;
  double right;
};

struct passbands {
  band first;
  band second; // used by bandstop only
  int count;
};

passbands bands_of(const fir_request &request) {
  const double e0 = request.edges[0];
  const double e1 = request.edges[1];
  switch (request.response) {
  case filter_response::lowpass:
    return {{0.0, e0}, {}, 1};
  case filter_response::highpass:
    return {{e0, 1.0}, {}, 1};
  case filter_response::bandpass:
    return {{e0, e1}, {}, 1};
  case filter_response::bandstop:
    break;
  }
  // Bandstop passes both ends of the spectrum: edges 0.2 and 0.4 give the bands 0 to 0.2 and 0.4
  // to 1.
  return {{0.0, e0}, {e1, 1.0}, 2};
}

// The frequency where the first passband is scaled to unit gain.
double scale_frequency(const band &first) {
  // Exact comparison is enough, since bands_of writes the outer edges as the literals 0.0 and 1.0.
  if (first.left == 0) {
    return 0.0;
  }
  if (first.right == 1) {
    return 1.0;
  }
  return 0.5 * (first.left + first.right);
}

// The windowed taps before scaling, and their gain at the scale frequency.
std::pair<std::vector<double>, double> unscaled_taps(const fir_request &request) {
  const std::size_t count = static_cast<std::size_t>(request.taps);
  std::vector<double> h(count, 0.0);
  std::vector<double> window(count);
  fill_window(request.window, window);
  const passbands bands = bands_of(request);
  // The centre of symmetry: 5 taps give alpha 2 and m from -2 to 2, 4 taps give 1.5 and an m that
  // is never 0.
  const double alpha = 0.5 * (request.taps - 1);
  const double f = scale_frequency(bands.first);
  double gain = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double m = static_cast<double>(i) - alpha;
    double value = 0;
    for (int b = 0; b < bands.count; ++b) {
      const band &pass = b == 0 ? bands.first : bands.second;
      // At m = 0 both sincs are 1, so a band adds its width: 0.2 for the band 0.2 to 0.4.
      value += pass.right * sinc(pass.right * m);
      value -= pass.left * sinc(pass.left * m);
    }
    h[i] = value * window[i];
    // With taps symmetric about alpha the sine terms cancel, so this cosine sum is the whole
    // response at f; at f = 0 it is the plain sum of the taps.
    gain += h[i] * std::cos(std::numbers::pi * m * f);
  }
  return {std::move(h), gain};
}

// A NaN edge fails both comparisons and is rejected too.
bool edge_valid(double edge) { return edge > 0 && edge < 1; }

} // namespace

std::string fir_request_problem(const fir_request &request) {
  if (request.taps < 1 || request.taps > fir_taps_limit) {
    return "the tap count must be from 1 to " + std::to_string(fir_taps_limit);
  }
  const bool two_edges = request.response == filter_response::bandpass ||
                         request.response == filter_response::bandstop;
  if (!edge_valid(request.edges[0]) || (two_edges && !edge_valid(request.edges[1]))) {
    return "the band edges must lie strictly between 0 and 1 (half the sample rate)";
  }
  if (two_edges && !(request.edges[0] < request.edges[1])) {
    return "the band edges must rise: the first below the second";
  }
  const bool passes_nyquist = request.response == filter_response::highpass ||
                              request.response == filter_response::bandstop;
  if (passes_nyquist && request.taps % 2 == 0) {
    return "a highpass or bandstop filter needs an odd tap count (an even-length linear-phase "
           "filter has a zero at half the sample rate)";
  }
  if (std::string window = window_problem(request.window); !window.empty()) {
    return window;
  }
  if (request.window.symmetry != window_symmetry::symmetric) {
    return "the window must be symmetric (a periodic window breaks the linear phase)";
  }
  // Runs the full tap computation once, after the checks above, to test the very gain that
  // design_fir divides by.
  const double gain = unscaled_taps(request).second;
  if (!(std::isfinite(gain) && gain != 0)) {
    return "the window leaves no gain at the centre of the first passband at this tap count: "
           "use more taps or another window";
  }
  return {};
}

// Expects a request for which fir_request_problem returned an empty string; nothing is checked
// again here, and a zero gain would give infinite or NaN taps.
std::vector<double> design_fir(const fir_request &request) {
  auto [h, gain] = unscaled_taps(request);
  for (double &value : h) {
    value /= gain;
  }
  // A structured binding is not moved implicitly on return, so without std::move the vector would
  // be copied.
  return std::move(h);
}
