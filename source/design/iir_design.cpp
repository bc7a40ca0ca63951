// Digital IIR designs by order and edges: the request's check, then the
// chain prototype, pre-warping, transformation and bilinear transform that
// scipy.signal.iirfilter follows.
#include "design/iir_design.h"

#include "design/analog_prototypes.h"
#include "design/frequency_transforms.h"

#include <cmath>

namespace {

bool is_band(filter_response response) {
  return response == filter_response::bandpass || response == filter_response::bandstop;
}

// Butterworth leaves the switch and shares the final return, so decibels is never read for it. A
// family outside the enum would land there too, which is why iir_request_problem rejects those.
zpk_design prototype_of(const iir_request &request) {
  switch (request.family) {
  case iir_family::chebyshev1:
    return chebyshev1_prototype(request.order, request.decibels);
  case iir_family::chebyshev2:
    return chebyshev2_prototype(request.order, request.decibels);
  case iir_family::butterworth:
    break;
  }
  return butterworth_prototype(request.order);
}

} // namespace

zpk_design design_iir(const iir_request &request) {
  const zpk_design prototype = prototype_of(request);
  // The bilinear transform with fs = 2 maps s = 4 tan(pi e / 2) onto the
  // digital edge e.
  constexpr double sample_rate = 2.0;
  const double low = prewarp_edge(request.edges[0]);
  switch (request.response) {
  case filter_response::lowpass:
    return bilinear_transform(lowpass_to_lowpass(prototype, low), sample_rate);
  case filter_response::highpass:
    return bilinear_transform(lowpass_to_highpass(prototype, low), sample_rate);
  case filter_response::bandpass:
  case filter_response::bandstop:
    break;
  }
  const double high = prewarp_edge(request.edges[1]);
  const double width = high - low;
  // The geometric mean makes the bandpass mapping send s = j high to j and s = j low to -j, the
  // prototype's unit edges. Edges 0.25 and 0.5 give low = 1.657 and high = 4, hence width = 2.343
  // and centre = 2.574.
  const double centre = std::sqrt(low * high);
  if (request.response == filter_response::bandpass) {
    return bilinear_transform(lowpass_to_bandpass(prototype, centre, width), sample_rate);
  }
  return bilinear_transform(lowpass_to_bandstop(prototype, centre, width), sample_rate);
}

// The enums are checked first because the later tests depend on them: response decides how many
// edges are read, family whether decibels matters.
std::string iir_request_problem(const iir_request &request) {
  if (request.family != iir_family::butterworth && request.family != iir_family::chebyshev1 &&
      request.family != iir_family::chebyshev2) {
    return "unknown filter family";
  }
  if (request.response != filter_response::lowpass &&
      request.response != filter_response::highpass && !is_band(request.response)) {
    return "unknown filter response";
  }
  if (request.order < 1 || request.order > iir_order_limit) {
    return "order must be from 1 to " + std::to_string(iir_order_limit);
  }
  const int edge_count = is_band(request.response) ? 2 : 1;
  for (int i = 0; i < edge_count; ++i) {
    if (!std::isfinite(request.edges[i])) {
      return "edges must be finite";
    }
    // Both ends are excluded: an edge of 0 would pre-warp to a zero frequency, and at 1 the
    // tangent has its pole.
    if (!(request.edges[i] > 0.0 && request.edges[i] < 1.0)) {
      return "edges must lie between 0 and 1 (1 is half the sample rate)";
    }
  }
  // Equal edges are refused as well, since they would make the width in design_iir 0.
  if (edge_count == 2 && !(request.edges[0] < request.edges[1])) {
    return "the lower band edge must be below the upper one";
  }
  if (request.family != iir_family::butterworth) {
    const char *name =
        request.family == iir_family::chebyshev1 ? "passband ripple" : "stopband attenuation";
    if (!std::isfinite(request.decibels)) {
      return std::string(name) + " must be finite";
    }
    if (!(request.decibels > 0.0)) {
      return std::string(name) + " must be above 0 dB";
    }
    // The prototypes need 10^(dB / 10) - 1 as a positive finite number.
    const double factor = std::pow(10.0, 0.1 * request.decibels) - 1.0;
    // A positive decibel value can still fail here: at 1e-17 dB the power rounds to exactly 1 and
    // the factor is 0.
    if (!(factor > 0.0)) {
      return std::string(name) + " is too small to design with";
    }
    // The power overflows to infinity a little above 3082 dB, where 10^(dB / 10) passes the
    // largest double, about 1.8e308.
    if (!std::isfinite(factor)) {
      return std::string(name) + " is too large to design with";
    }
  }
  return {};
}
