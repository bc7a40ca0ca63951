// The zero-pole form, the coefficients and the sections of a design, in the
// layout that a draskel dictionary carries.
#include "draskel/designed_filter.h"

#include "design/polynomial_roots.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// The product of two polynomials in z^-1.
std::vector<double> multiply(std::span<const double> x, std::span<const double> y) {
  std::vector<double> product(x.size() + y.size() - 1, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    for (std::size_t j = 0; j < y.size(); ++j) {
      product[i + j] += x[i] * y[j];
    }
  }
  return product;
}

// A delay of one sample (z^-1) or two (z^-2) as a section.
biquad_section delay_section(int samples) {
  biquad_section section{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}};
  section.b[samples] = 1.0;
  return section;
}

} // namespace

const char *response_name(filter_response response) {
  switch (response) {
  case filter_response::lowpass:
    return "lowpass";
  case filter_response::highpass:
    return "highpass";
  case filter_response::bandpass:
    return "bandpass";
  case filter_response::bandstop:
    return "bandstop";
  }
  return "custom";
}

designed_filter design_iir_filter(const iir_request &request) {
  designed_filter filter;
  filter.zero_pole = design_iir(request);
  filter.has_zero_pole = filter.zero_pole.gain >= 0.0;
  filter.coefficients = expand_design(filter.zero_pole);
  filter.sections = zpk_to_sections(filter.zero_pole);
  filter.response = response_name(request.response);
  switch (request.family) {
  case iir_family::butterworth:
    filter.topology = "butterworth";
    break;
  case iir_family::chebyshev1:
    filter.topology = "chebyshev1";
    filter.ripple = request.decibels;
    break;
  case iir_family::chebyshev2:
    filter.topology = "chebyshev2";
    filter.ripple = request.decibels;
    break;
  }
  return filter;
}

designed_filter design_fir_filter(std::span<const double> taps, filter_response response) {
  designed_filter filter;
  filter.response = response_name(response);
  filter.topology = "fir";
  filter.coefficients.numerator.assign(taps.begin(), taps.end());
  filter.coefficients.denominator.assign(taps.size(), 0.0);
  filter.coefficients.denominator[0] = 1.0;

  // A leading tap within rounding of 0 (a Blackman window ends in -1e-17
  // instead of 0) would put a root near 1e19 into the sections, which then
  // lose all accuracy; it counts as part of the delay, which changes the
  // cascade's product by less than the rounding of its largest tap.
  double largest = 0.0;
  for (const double tap : taps) {
    largest = std::max(largest, std::abs(tap));
  }
  const double negligible = std::numeric_limits<double>::epsilon() * largest;
  const auto first = std::find_if(taps.begin(), taps.end(),
                                  [&](double tap) { return std::abs(tap) > negligible; });
  const auto leading_zeroes = static_cast<int>(first - taps.begin());
  zpk_design trimmed;
  if (first != taps.end()) {
    const std::span<const double> rest = taps.subspan(static_cast<std::size_t>(leading_zeroes));
    trimmed.gain = rest.front();
    trimmed.zeroes = polynomial_roots(rest);
    trimmed.poles.assign(trimmed.zeroes.size(), 0.0);
  } else {
    trimmed.gain = 0.0;
  }
  filter.sections = zpk_to_sections(trimmed);
  for (int left = leading_zeroes; left > 0; left -= 2) {
    filter.sections.push_back(delay_section(std::min(left, 2)));
  }
  return filter;
}

designed_filter design_cascade_filter(std::span<const biquad_section> sections) {
  designed_filter filter;
  filter.response = "custom";
  filter.topology = "sections";
  filter.sections.assign(sections.begin(), sections.end());
  std::vector<double> numerator{1.0};
  std::vector<double> denominator{1.0};
  for (const biquad_section &section : sections) {
    numerator = multiply(numerator, section.b);
    denominator = multiply(denominator, section.a);
  }
  filter.coefficients = {std::move(numerator), std::move(denominator)};
  if (std::none_of(sections.begin(), sections.end(),
                   [](const biquad_section &s) { return s.b[0] == 0.0; })) {
    filter.zero_pole = sections_to_zpk(sections);
    filter.has_zero_pole = filter.zero_pole.gain >= 0.0;
  }
  return filter;
}
