// The pole-zero panel of a figure: each box's zeroes and poles from the
// message it last took, whether its filter is stable, and a zoomed view
// when every root crowds one point of the unit circle.
#pragma once

#include "patch.h"
#include "plot_figure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One box of the figure as the panel sees it.
struct PoleZeroSource {
  size_t series = 0;                          // its place in the figure: colour and marks
  const SentList *newest = nullptr;           // the list it sent last; null when none
  std::string prefix;                         // "f: " in an overlay, "" otherwise
  std::optional<std::vector<double>> impulse; // the impulse response it sent
};

// The panel, and each box's stability note in the order of the sources
// (nothing where neither its poles nor its impulse response tell).
PoleZeroPanel make_pole_zero(const std::vector<PoleZeroSource> &sources,
                             std::vector<std::optional<std::string>> &stabilities);
