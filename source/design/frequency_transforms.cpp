// Frequency transformations in s and the bilinear transform, written as
// scipy.signal's *_zpk functions compute them so that the roots keep
// SciPy's order and agree with its values to the last bits.
#include "design/frequency_transforms.h"

#include "design/root_product.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace {

using complex = std::complex<double>;

// The subtraction is unsigned, so a design with more zeroes than poles would wrap to a huge count,
// which the callers then use as a size or an exponent.
std::size_t relative_degree(const zpk_design &design) {
  return design.poles.size() - design.zeroes.size();
}

// Each root r of the prototype, scaled to r' = r * width / 2 (or to
// (width / 2) / r for the bandstop), becomes r' +- sqrt(r'^2 - centre^2):
// all the + roots first, then all the - roots.
std::vector<complex> split_roots(const std::vector<complex> &scaled, double centre) {
  std::vector<complex> split(2 * scaled.size());
  for (std::size_t i = 0; i < scaled.size(); ++i) {
    // The radicand is complex, so a negative real value gives an imaginary offset, not a NaN. With
    // r' = -1 and centre = 2 the offset is sqrt(-3), about 1.732j, and the pair -1 +- 1.732j has
    // the product centre^2 = 4.
    const complex offset = std::sqrt(scaled[i] * scaled[i] - centre * centre);
    split[i] = scaled[i] + offset;
    split[scaled.size() + i] = scaled[i] - offset;
  }
  return split;
}

} // namespace

zpk_design lowpass_to_lowpass(const zpk_design &prototype, double cutoff) {
  zpk_design result = prototype;
  for (complex &zero : result.zeroes) {
    zero = cutoff * zero;
  }
  for (complex &pole : result.poles) {
    pole = cutoff * pole;
  }
  // Each pole without a matching zero brings out one factor of cutoff, as 1 / (s / cutoff - p) =
  // cutoff / (s - cutoff * p). Two such poles and a cutoff of 3 multiply the gain by 9.
  result.gain = prototype.gain * std::pow(cutoff, static_cast<double>(relative_degree(prototype)));
  return result;
}

zpk_design lowpass_to_highpass(const zpk_design &prototype, double cutoff) {
  zpk_design result;
  result.zeroes.reserve(prototype.poles.size());
  for (const complex &zero : prototype.zeroes) {
    result.zeroes.push_back(cutoff / zero);
  }
  result.zeroes.resize(prototype.poles.size(), 0.0);
  result.poles.reserve(prototype.poles.size());
  for (const complex &pole : prototype.poles) {
    result.poles.push_back(cutoff / pole);
  }
  // As s grows, cutoff / s goes to 0, so the new gain is the prototype's value at 0 and cutoff
  // drops out. Conjugate roots make the ratio real up to rounding.
  result.gain = prototype.gain *
                (negated_product(prototype.zeroes) / negated_product(prototype.poles)).real();
  return result;
}

zpk_design lowpass_to_bandpass(const zpk_design &prototype, double centre, double width) {
  std::vector<complex> zeroes = prototype.zeroes;
  std::vector<complex> poles = prototype.poles;
  for (complex &zero : zeroes) {
    // Setting the transformed variable equal to r gives s^2 - r * width * s + centre^2 = 0, whose
    // half-sum of roots is r * width / 2.
    zero = zero * width / 2.0;
  }
  for (complex &pole : poles) {
    pole = pole * width / 2.0;
  }
  zpk_design result;
  result.zeroes = split_roots(zeroes, centre);
  result.zeroes.resize(result.zeroes.size() + relative_degree(prototype), 0.0);
  result.poles = split_roots(poles, centre);
  result.gain = prototype.gain * std::pow(width, static_cast<double>(relative_degree(prototype)));
  return result;
}

zpk_design lowpass_to_bandstop(const zpk_design &prototype, double centre, double width) {
  std::vector<complex> zeroes = prototype.zeroes;
  std::vector<complex> poles = prototype.poles;
  for (complex &zero : zeroes) {
    zero = (width / 2.0) / zero;
  }
  for (complex &pole : poles) {
    pole = (width / 2.0) / pole;
  }
  zpk_design result;
  result.zeroes = split_roots(zeroes, centre);
  const std::size_t degree = relative_degree(prototype);
  // These solve s^2 + centre^2 = 0. All the + copies precede the - copies, as in split_roots, and
  // bring the zeroes up to the pole count.
  result.zeroes.insert(result.zeroes.end(), degree, complex(0.0, centre));
  result.zeroes.insert(result.zeroes.end(), degree, complex(0.0, -centre));
  result.poles = split_roots(poles, centre);
  result.gain = prototype.gain *
                (negated_product(prototype.zeroes) / negated_product(prototype.poles)).real();
  return result;
}

zpk_design bilinear_transform(const zpk_design &analog, double sample_rate) {
  const double twice_rate = 2.0 * sample_rate;
  zpk_design result;
  complex zero_product = 1.0;
  result.zeroes.reserve(analog.poles.size());
  for (const complex &zero : analog.zeroes) {
    result.zeroes.push_back((twice_rate + zero) / (twice_rate - zero));
    zero_product *= twice_rate - zero;
  }
  result.zeroes.resize(analog.poles.size(), -1.0);
  complex pole_product = 1.0;
  result.poles.reserve(analog.poles.size());
  for (const complex &pole : analog.poles) {
    result.poles.push_back((twice_rate + pole) / (twice_rate - pole));
    pole_product *= twice_rate - pole;
  }
  // Substituting for s turns each factor s - r into one with leading coefficient 2 fs - r, and
  // these collect here. With fs = 2, gain 4 and one pole at -4, the gain becomes 4 / 8 = 0.5.
  result.gain = analog.gain * (zero_product / pole_product).real();
  return result;
}

// The factor 2.0 * 2.0 is 2 fs, so it must stay in step with the sample_rate that design_iir
// passes on. An edge of 0.5 gives 4 tan(pi / 4) = 4.
double prewarp_edge(double edge) { return 2.0 * 2.0 * std::tan(std::numbers::pi * edge / 2.0); }
