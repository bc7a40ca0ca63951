// Drawing a figure into a file. Builds with PLplot draw SVG and PNG; builds
// without it (the Windows cross build) report that plots are not available.
#pragma once

#include "plot_figure.h"

#include <filesystem>
#include <stdexcept>

class PlotError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Draws the figure into the file, SVG or PNG after its extension (.svg or
// .png in any case), through write_plot_file (plot_file.h): an earlier file
// stays unless the new one is complete. Throws PlotError.
void draw_figure(const Figure &figure, const std::filesystem::path &path);
