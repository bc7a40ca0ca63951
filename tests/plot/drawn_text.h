// The texts of a figure as PLplot's svg device draws them, each with the
// box its glyphs cover on the page, and the pairs of them that overlap. The
// widths and heights come from the metrics of the font that the SVG names
// (fontconfig's choice for sans-serif, read with FreeType), the font that
// the PNG device draws with too.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Page units with y counted up from the bottom, as the figure's frames.
struct DrawnText {
  std::string text; // characters beyond ASCII as '?'
  // PLplot draws the markers of points as texts of one symbol character:
  // that character, 0 for any other text.
  char32_t symbol = 0;
  double left = 0;
  double right = 0;
  double bottom = 0;
  double top = 0;
};

// Every text element of the SVG document.
std::vector<DrawnText> drawn_texts(const std::string &svg);

// Indices of the pairs of texts whose boxes come closer than `gap` page
// units, the earlier text first. Markers may overlap markers, as the
// markers of close stems do; not any other text.
std::vector<std::pair<size_t, size_t>> overlapping(const std::vector<DrawnText> &texts, double gap);
