// Where a time response lives, for the default sample range of the plot's
// impulse and step panels: the samples up to the one after which the
// response stays settled, at its final value or in its final envelope.
#pragma once

#include <cstddef>
#include <span>

// A response counts as settled within this fraction of its largest size.
inline constexpr double settled_tolerance = 1e-4;

// Time panels show at least this many samples.
inline constexpr size_t fewest_drawn_samples = 16;

// The number of leading samples that show the response: one past the last
// sample that lies farther than the tolerance outside the final envelope,
// and at least fewest_drawn_samples (or all, when there are fewer).
//
// The final envelope is the band around the middle of the last quarter's
// values that holds all of them: a width of 0 for a response that comes to
// rest, the amplitude for one that keeps oscillating. When the last quarter's
// band differs from the third quarter's by more than the tolerance (the
// response still grows or decays) or a value is not finite, the response
// never settles and every sample counts.
size_t settled_length(std::span<const double> values);
