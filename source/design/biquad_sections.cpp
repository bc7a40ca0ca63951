// Second-order sections from a digital zero-pole-gain design and back,
// written as scipy.signal.zpk2sos (pairing 'nearest') and sos2zpk work, so
// that the sections come out in SciPy's order with SciPy's pairing.
#include "design/biquad_sections.h"

#include "design/polynomial_roots.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace {

using complex = std::complex<double>;
using roots = std::vector<complex>;

constexpr double pair_tolerance = 100.0 * std::numeric_limits<double>::epsilon();

bool is_real(complex value) { return value.imag() == 0.0; }

// scipy's _cplxreal: one member (imaginary part > 0) of each conjugate
// pair, sorted by real part and then imaginary part, followed by the real
// roots sorted; every value that is real here has imaginary part exactly 0.
// Empty when a complex root has no conjugate.
std::optional<roots> fold_conjugates(roots values) {
  std::stable_sort(values.begin(), values.end(), [](complex x, complex y) {
    return x.real() != y.real() ? x.real() < y.real() : std::abs(x.imag()) < std::abs(y.imag());
  });
  roots real;
  roots upper;
  roots lower;
  for (const complex value : values) {
    if (std::abs(value.imag()) <= pair_tolerance * std::abs(value)) {
      real.emplace_back(value.real(), 0.0);
    } else if (value.imag() > 0.0) {
      upper.push_back(value);
    } else {
      lower.push_back(value);
    }
  }
  if (upper.size() != lower.size()) {
    return std::nullopt;
  }
  // Within each run of (nearly) equal real parts, sort by imaginary part.
  const auto by_imaginary = [](complex x, complex y) {
    return std::abs(x.imag()) < std::abs(y.imag());
  };
  for (std::size_t start = 0; start < upper.size();) {
    std::size_t stop = start + 1;
    while (stop < upper.size() && upper[stop].real() - upper[stop - 1].real() <=
                                      pair_tolerance * std::abs(upper[stop - 1])) {
      ++stop;
    }
    const auto first = static_cast<std::ptrdiff_t>(start);
    const auto last = static_cast<std::ptrdiff_t>(stop);
    std::stable_sort(upper.begin() + first, upper.begin() + last, by_imaginary);
    std::stable_sort(lower.begin() + first, lower.begin() + last, by_imaginary);
    start = stop;
  }
  roots folded;
  folded.reserve(upper.size() + real.size());
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (std::abs(upper[i] - std::conj(lower[i])) > pair_tolerance * std::abs(lower[i])) {
      return std::nullopt;
    }
    folded.push_back((upper[i] + std::conj(lower[i])) / 2.0);
  }
  folded.insert(folded.end(), real.begin(), real.end());
  return folded;
}

// The first of the poles nearest the unit circle, among those that pass.
template <typename Accept> std::size_t worst_pole(const roots &poles, Accept accept) {
  std::size_t best = poles.size();
  for (std::size_t i = 0; i < poles.size(); ++i) {
    if (accept(poles[i]) && (best == poles.size() || std::abs(1.0 - std::abs(poles[i])) <
                                                         std::abs(1.0 - std::abs(poles[best])))) {
      best = i;
    }
  }
  return best;
}

enum class root_kind { real, any };

// The first of the roots nearest target among those of the kind asked for.
std::size_t nearest(const roots &values, complex target, root_kind kind) {
  std::size_t best = values.size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (kind == root_kind::real && !is_real(values[i])) {
      continue;
    }
    if (best == values.size() || std::abs(values[i] - target) < std::abs(values[best] - target)) {
      best = i;
    }
  }
  return best;
}

complex take(roots &values, std::size_t index) {
  const complex value = values[index];
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
  return value;
}

// (x - r1)(x - r2) highest power first, as numpy.poly expands it; the
// imaginary parts, 0 for a conjugate pair or two real roots, dropped.
void quadratic(complex r1, complex r2, double out[3]) {
  out[0] = 1.0;
  out[1] = (-r2 + -r1).real();
  out[2] = ((-r1) * (-r2)).real();
}

biquad_section section_of(complex z1, complex z2, complex p1, complex p2) {
  biquad_section section{};
  quadratic(z1, z2, section.b);
  quadratic(p1, p2, section.a);
  return section;
}

} // namespace

std::vector<biquad_section> zpk_to_sections(const zpk_design &design) {
  if (design.zeroes.empty() && design.poles.empty()) {
    return {biquad_section{{design.gain, 0.0, 0.0}, {1.0, 0.0, 0.0}}};
  }
  // As many zeroes as poles, and an even count, padded with roots at 0.
  roots zeroes = design.zeroes;
  roots poles = design.poles;
  const std::size_t count = std::max(zeroes.size(), poles.size());
  zeroes.resize(count, 0.0);
  poles.resize(count, 0.0);
  const std::size_t section_count = (count + 1) / 2;
  if (count % 2 == 1) {
    zeroes.emplace_back(0.0);
    poles.emplace_back(0.0);
  }
  const std::optional<roots> folded_zeroes = fold_conjugates(zeroes);
  const std::optional<roots> folded_poles = fold_conjugates(poles);
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (!folded_zeroes || !folded_poles) {
    return std::vector<biquad_section>(section_count,
                                       biquad_section{{nan, nan, nan}, {nan, nan, nan}});
  }
  zeroes = *folded_zeroes;
  poles = *folded_poles;
  const auto any_pole = [](complex) { return true; };

  std::vector<biquad_section> sections(section_count);
  // From the last section to the first, so that the poles nearest the unit
  // circle end up last.
  for (std::size_t si = section_count; si-- > 0;) {
    // SciPy's two special cases (a last lone real pole; a complex pole
    // that must keep a real zero for a lone real pole) need an odd count of
    // real poles, which the even padding and the conjugate pairs rule out
    // for this pairing: every section takes a complex pole with its
    // conjugate or the two real poles nearest the circle, and a real zero
    // always has a real partner left.
    const complex p1 = take(poles, worst_pole(poles, any_pole));
    const complex p2 = is_real(p1) ? take(poles, worst_pole(poles, is_real)) : std::conj(p1);
    const complex z1 = take(zeroes, nearest(zeroes, p1, root_kind::any));
    const complex z2 =
        is_real(z1) ? take(zeroes, nearest(zeroes, p1, root_kind::real)) : std::conj(z1);
    sections[si] = section_of(z1, z2, p1, p2);
  }
  for (double &b : sections[0].b) {
    b *= design.gain;
  }
  return sections;
}

namespace {

// The roots of one quadratic, highest power first, after its leading zero
// coefficients: as many as its degree.
roots quadratic_roots(const double c[3], std::size_t &leading) {
  leading = 0;
  while (leading < 3 && c[leading] == 0.0) {
    ++leading;
  }
  return polynomial_roots(
      std::span<const double>(c + leading, 3 - std::min<std::size_t>(leading, 3)));
}

} // namespace

zpk_design sections_to_zpk(std::span<const biquad_section> sections) {
  zpk_design design;
  design.zeroes.assign(2 * sections.size(), 0.0);
  design.poles.assign(2 * sections.size(), 0.0);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    std::size_t b_leading = 0;
    std::size_t a_leading = 0;
    const roots zeroes = quadratic_roots(sections[s].b, b_leading);
    const roots poles = quadratic_roots(sections[s].a, a_leading);
    std::copy(zeroes.begin(), zeroes.end(),
              design.zeroes.begin() + static_cast<std::ptrdiff_t>(2 * s));
    std::copy(poles.begin(), poles.end(),
              design.poles.begin() + static_cast<std::ptrdiff_t>(2 * s));
    // An all-zero numerator makes the whole cascade 0; an all-zero
    // denominator (a precondition violation) makes the gain infinite or NaN.
    const double a0 = a_leading < 3 ? sections[s].a[a_leading] : 0.0;
    design.gain *= b_leading < 3 ? sections[s].b[b_leading] / a0 : 0.0 / a0;
  }
  return design;
}
