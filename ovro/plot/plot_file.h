// Writing a plot file so that a failure never leaves a broken file behind:
// the plotting library draws into a temporary file in the same folder, in
// a child process, so that its own exits and crashes when memory runs out
// become a reported failure; the file is checked to be complete (an SVG's
// closing tag, a PNG's end chunk) and only then renamed over the path. An
// earlier file at the path survives any failure.
#pragma once

#include "plot_figure.h"

#include <filesystem>
#include <functional>

// Runs draw(temporary path) in a child process and puts the file in place.
// Throws PlotError with the reason: the folder cannot be written, the child
// could not be started, failed or was ended by a signal, or the file it
// wrote is incomplete (a full disk, the file size limit).
void write_plot_file(const std::filesystem::path &path, PlotFormat format,
                     const std::function<void(const std::filesystem::path &)> &draw);
