// Whether a box's filter is stable, said on the plot and on stderr: from
// the largest pole radius when the viewer knows the poles, otherwise from
// the impulse response the box sent (the built-in test filters).
#pragma once

#include "plot_roots.h"

#include <optional>
#include <span>
#include <string>

// Poles this close to the unit circle lie on it: the eigenvalues of roots
// on the circle come out a few roundings inside or outside (0.99999999999999978
// for z = +-1), and the marks of repeated ones keep their accurate mean.
inline constexpr double unit_circle_tolerance = 1e-9;

// The notes say "pole radius" for "largest pole radius" and "impulse" for
// "impulse response" when they are brief (in an overlay's list of boxes).
enum class NoteLength { full, brief };

// "largest pole radius 0.951229: stable", or "...: unstable" when the
// radius is 1 or more (within the tolerance); a filter without poles is
// stable.
std::string pole_stability(std::span<const RootMark> poles, NoteLength length);

// An impulse response ends "far above" its early peak when the largest
// size among its last eighth of samples exceeds the largest among its
// first quarter by this factor (20 dB).
inline constexpr double growth_factor = 10;

// From the samples of an impulse response: unstable when one is infinite or
// NaN ("impulse response reaches inf at n = 40: unstable") or when it ends
// far above its early peak ("impulse response grows 1.28e+49 times:
// unstable"); otherwise only that it shows no growth in its length.
// Nothing for fewer than 8 samples, too few to tell.
std::optional<std::string> impulse_stability(std::span<const double> impulse, NoteLength length);
