// Choosing the boxes and files of ovro-host --plot (one figure a box, or
// one for all with --overlay) and reporting what failed.
#include "plot.h"

#include "plot_draw.h"

#include <new>
#include <ostream>
#include <span>
#include <string>

namespace {

// Sorts out the boxes that has_figure accepts, then draws them as one shared figure or as one
// figure a box. Both ways go through the draw lambda of write_plots, which turns a std::exception
// into a line on err and a false result, so that one failed file does not stop the ones after it.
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
      // Such as a draskel box that feeds the analyses: said, not a failure.
      err << "ovro-host: no plot of box \"" << box.name << "\" (" << box.class_name << "): it has "
          << box.outlets.size() << " outlets, not the six of a filter analysis" << std::endl;
    }
  }
  // Boxes left out do not make the result false by themselves, but having none left to draw does.
  if (plotted.empty()) {
    err << "ovro-host: no plot written to " << in_quotes(path) << ": no box to plot" << std::endl;
    return false;
  }
  const auto draw = [&](std::span<const BoxRecord *const> shown,
                        const std::filesystem::path &file) {
    try {
      const Figure figure = make_figure(shown, options);
      // stability is indexed like shown; its messages come before the drawing, so they appear even
      // when the file then fails.
      for (size_t i = 0; i < shown.size() && !options.quiet; ++i) {
        if (figure.stability[i]) {
          err << "ovro-host: box \"" << shown[i]->name << "\": " << *figure.stability[i]
              << std::endl;
        }
      }
      draw_figure(figure, file);
    } catch (const std::bad_alloc &) {
      // Caught ahead of std::exception, its base class, which would otherwise take it.
      err << "ovro-host: cannot write plot " << in_quotes(file) << ": out of memory" << std::endl;
      complete = false;
    } catch (const std::exception &error) {
      err << "ovro-host: cannot write plot " << in_quotes(file) << ": " << error.what()
          << std::endl;
      complete = false;
    }
  };
  if (options.overlay) {
    draw(plotted, path);
    return complete;
  }
  std::vector<std::string> names;
  for (const BoxRecord *box : plotted) {
    names.push_back(box->name);
  }
  // The names go in the order of plotted, as paths[i] is used for plotted[i].
  const std::vector<std::filesystem::path> paths = figure_paths(path, names);
  for (size_t i = 0; i < plotted.size(); ++i) {
    draw(std::span(&plotted[i], 1), paths[i]);
  }
  return complete;
}
