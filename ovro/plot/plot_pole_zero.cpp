// The pole-zero panel: the roots of each box's filter, the stability notes
// and the zoomed view.
#include "plot_pole_zero.h"

#include "plot_filter.h"
#include "plot_stability.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace {

// The zoomed view of the roots when every one lies within zoom_reach of one
// point of the unit circle: a square around them with a margin for marks
// and counts.
std::optional<ZoomView> zoom_view(const std::vector<RootSet> &sets) {
  std::complex<double> sum = 0;
  size_t count = 0;
  for (const RootSet &set : sets) {
    for (const std::vector<RootMark> *marks : {&set.zeroes, &set.poles}) {
      for (const RootMark &mark : *marks) {
        sum += mark.value;
        ++count;
      }
    }
  }
  if (count == 0 || std::abs(sum) == 0) {
    return std::nullopt;
  }
  const std::complex<double> near = sum / std::abs(sum);
  double low_x = near.real();
  double high_x = low_x;
  double low_y = near.imag();
  double high_y = low_y;
  for (const RootSet &set : sets) {
    for (const std::vector<RootMark> *marks : {&set.zeroes, &set.poles}) {
      for (const RootMark &mark : *marks) {
        if (!(std::abs(mark.value - near) <= zoom_reach)) {
          return std::nullopt;
        }
        low_x = std::min(low_x, mark.value.real());
        high_x = std::max(high_x, mark.value.real());
        low_y = std::min(low_y, mark.value.imag());
        high_y = std::max(high_y, mark.value.imag());
      }
    }
  }
  // Square, with the point of the circle in view, and a fifth of the
  // width again around the roots.
  const double half = std::max({high_x - low_x, high_y - low_y, 0.01}) * 0.7;
  const double middle_x = low_x / 2 + high_x / 2;
  const double middle_y = low_y / 2 + high_y / 2;
  char title[80];
  if (std::abs(near.imag()) < 1e-12) {
    std::snprintf(title, sizeof title, "zoomed in near z = %.3g", near.real());
  } else {
    std::snprintf(title, sizeof title, "zoomed in near z = %.3g %c %.3gj", near.real(),
                  near.imag() < 0 ? '-' : '+', std::abs(near.imag()));
  }
  return ZoomView{
      near, {middle_x - half, middle_x + half}, {middle_y - half, middle_y + half}, title};
}

// Whether the box's filter is stable: from its poles, or else from the
// impulse response it sent; nothing when neither tells.
std::optional<std::string> stability(const KnownFilter &filter, const PoleZeroSource &source,
                                     NoteLength length) {
  if (filter.roots) {
    return pole_stability(filter.roots->poles, length);
  }
  if (!source.impulse) {
    return std::nullopt;
  }
  return impulse_stability(*source.impulse, length);
}

} // namespace

PoleZeroPanel make_pole_zero(const std::vector<PoleZeroSource> &sources,
                             std::vector<std::optional<std::string>> &stabilities) {
  PoleZeroPanel panel;
  panel.title = "zeroes (o) and poles (x)";
  double extent = 1;
  std::vector<std::string> unknown;
  std::vector<std::string> stable_notes;
  for (const PoleZeroSource &source : sources) {
    if (source.newest == nullptr) {
      unknown.push_back(source.prefix + "no message sent");
      stabilities.emplace_back();
      continue;
    }
    const KnownFilter filter = known_filter(*source.newest);
    stabilities.push_back(stability(filter, source, NoteLength::full));
    if (stabilities.back()) {
      // In an overlay the box's name goes first, and the note is brief.
      stable_notes.push_back(source.prefix.empty()
                                 ? *stabilities.back()
                                 : source.prefix + *stability(filter, source, NoteLength::brief));
    }
    if (!filter.roots) {
      unknown.push_back(source.prefix + filter.unknown);
      continue;
    }
    RootSet set{source.series, filter.roots->zeroes, filter.roots->poles};
    if (set.zeroes.empty() && set.poles.empty()) {
      unknown.push_back(source.prefix + "no zeroes or poles: a constant gain");
      continue;
    }
    for (const std::vector<RootMark> *marks : {&set.zeroes, &set.poles}) {
      for (const RootMark &mark : *marks) {
        extent = std::max({extent, std::abs(mark.value.real()), std::abs(mark.value.imag())});
      }
    }
    panel.sets.push_back(std::move(set));
  }
  // Room beyond the outermost root for its mark and count.
  const double half = extent * 1.4;
  panel.range = {-half, half};
  panel.zoom = zoom_view(panel.sets);
  (panel.sets.empty() ? panel.empty : panel.notes) = std::move(unknown);
  panel.notes.insert(panel.notes.end(), stable_notes.begin(), stable_notes.end());
  return panel;
}
