// Phase unwrapping and the two delays derived from the phase. All functions
// work on spans of equal length N (w may be longer; only its first N
// elements are read).
#pragma once

#include <span>

// Whole-turn pass, in place: where a neighbour difference is strictly above
// pi (below -pi), 2pi is subtracted from (added to) that element and every
// later one. The phase response is the array as this pass leaves it and is
// written to phase_response.
void unwrap_whole_turns(std::span<double> phi, std::span<double> phase_response);

// Half-turn pass, in place, with threshold pi/2 and steps of pi, filling
// the phase delay -phi[m] / w[m]. Element 0 of the phase delay repeats
// element 1, formed from phi[1] before this pass corrects it. With N = 1
// the phase delay is 0.
void unwrap_half_turns(std::span<double> phi, std::span<const double> w,
                       std::span<double> phase_delay);

// Group delay -(phi[q] - phi[q-1]) / (w[q] - w[q-1]); element 0 repeats
// element 1. With N = 1 the group delay is 0.
void group_delay(std::span<const double> phi, std::span<const double> w, std::span<double> delay);
