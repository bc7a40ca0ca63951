// Choosing the boxes and files of ovro-host --plot and reporting what
// failed.
#include "plot.h"

#include "plot_draw.h"

#include <ostream>
#include <string>

namespace {

// Draws one figure for each box that has six outlets and names each box it passes over on err. The
// boxes to draw are gathered first, because the file names depend on how many there are. The
// result is true only when no box was passed over and every figure was written.
std::string in_quotes(const std::filesystem::path &path) {
  std::string quoted = "\"";
  quoted += path.generic_string();
  quoted += '"';
  return quoted;
}

} // namespace

bool write_plots(const std::vector<BoxRecord> &boxes, const std::filesystem::path &path,
                 const PlotOptions &options, std::ostream &err) {
  std::vector<const BoxRecord *> plotted;
  bool complete = true;
  for (const BoxRecord &box : boxes) {
    if (has_figure(box)) {
      plotted.push_back(&box);
    } else {
      err << "ovro-host: no plot of box \"" << box.name << "\" (" << box.class_name << "): it has "
          << box.outlets.size() << " outlets, not the six of a filter analysis" << std::endl;
      complete = false;
    }
  }
  if (plotted.empty()) {
    err << "ovro-host: no plot written to " << in_quotes(path) << ": no box to plot" << std::endl;
    return false;
  }
  std::vector<std::string> names;
  for (const BoxRecord *box : plotted) {
    names.push_back(box->name);
  }
  // Runs parallel to plotted, so index i pairs a box with its file; a PlotError on one file leaves
  // the others to be drawn.
  const std::vector<std::filesystem::path> paths = figure_paths(path, names);
  for (size_t i = 0; i < plotted.size(); ++i) {
    try {
      draw_figure(make_figure(*plotted[i], options), paths[i]);
    } catch (const PlotError &error) {
      err << "ovro-host: cannot write plot " << in_quotes(paths[i]) << ": " << error.what()
          << std::endl;
      complete = false;
    }
  }
  return complete;
}
