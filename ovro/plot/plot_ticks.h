// Ticks of the frequency axes of a plot. A linear axis steps by 1, 2 or 5
// times a power of ten; a log axis has a tick at every 1 to 9 times a power
// of ten and labels at 1, 2 and 5, so that its lowest decades read too.
// Labels in Hz of 1000 and more are written in k ("2k", "20k"). Labels that
// would come closer than half a character to each other on an axis `characters`
// tick-label characters long are thinned: a linear axis takes the next
// larger step, a log axis labels 1 and 3, then 1 alone, then every second
// decade's 1, and so on.
#pragma once

#include "plot_figure.h"

#include <vector>

std::vector<AxisTick> linear_ticks(AxisRange range, bool hertz, double characters);

// range holds log10 of the frequencies.
std::vector<AxisTick> log_ticks(AxisRange range, bool hertz, double characters);

// Where a log axis whose lowest point is the frequency starts: at the
// frequency with every digit after its first made 0 (46.875 gives 40), so
// that the axis begins at a tick.
double log_axis_start(double frequency);
