// ovro-host --plot: one figure file per box that has the six outlets of a
// filter analysis, drawn from the latest lists the box sent, or with
// --overlay one figure of all such boxes.
#pragma once

#include "patch.h"
#include "plot_figure.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

// Writes the figures (figure_paths names the files; an overlay is the one
// file of the path) and reports on err, as
// "ovro-host: ..." lines, every box it leaves out and every file it cannot
// write, and (unless options.quiet) whether each box's filter is stable. True when every box had
// its figure written and there was one.
bool write_plots(const std::vector<BoxRecord> &boxes, const std::filesystem::path &path,
                 const PlotOptions &options, std::ostream &err);
