// Figures in a build without PLplot (the Windows cross build, for which
// Debian has no PLplot): every plot is refused with the reason.
#include "plot_draw.h"

void draw_figure(const Figure &, const std::filesystem::path &) {
  throw PlotError("this ovro-host was built without PLplot, which draws the plots");
}
