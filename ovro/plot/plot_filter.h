// The filter of a message as the host knows it, for the pole-zero panel of a
// plot: read from the words of a five-number list, or from the script
// dictionary that a "dictionary" message names. The built-in test filters
// are messages without data, whose coefficients the host never sees.
#pragma once

#include "patch.h"
#include "plot_roots.h"

#include <string>
#include <vector>

// The roots as the pole-zero panel marks them, repeated ones with their
// count.
struct FilterRoots {
  std::vector<RootMark> zeroes;
  std::vector<RootMark> poles;
};

// The roots, or why there are none to show.
struct KnownFilter {
  std::optional<FilterRoots> roots;
  std::string unknown; // set when roots is empty
};

// Polynomials above this degree are not solved: the eigenvalues of a
// companion matrix take time that grows with the cube of its size.
inline constexpr size_t most_roots = 1000;

// The zeroes and poles of H(z) = (b[0] + b[1] z^-1 + ...) / (a[0] + a[1] z^-1
// + ...), the layout of a coefficient filter. A shorter numerator than
// denominator puts zeroes at z = 0, a shorter denominator poles.
KnownFilter coefficient_roots(const std::vector<double> &numerator,
                              const std::vector<double> &denominator);

// The filter of the message the list answered, read by the box's own rules
// (sorvane_input.h): a list's biquad, a dictionary's zeroes and poles when it
// holds the zero-pole form, otherwise its numerator and denominator.
KnownFilter known_filter(const SentList &sent);
