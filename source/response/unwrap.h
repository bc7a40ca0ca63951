// Phase unwrapping and the two delays derived from the phase. All functions
// work on spans of equal length N (w may be longer; only its first N
// elements are read).
//
// The raw phase phi is left as it is; what the passes add is kept as a whole
// number of half turns per element, half_turns[l] (a double holding an
// integer), and the phase as it stands is phi[l] + half_turns[l] * pi with
// pi carried beyond double and one rounding (unwrap_turned_phase). So an
// element reached by m corrections carries one rounding, not m: over
// thousands of turns the unwrapped phase stays within an ulp of the exact
// raw phase plus its turns, and the group delay takes the exact difference
// of two such values rather than the difference of two rounded ones.
#pragma once

#include <span>

// phi + half_turns * pi rounded once (phi itself where half_turns is 0, so
// that a -0.0 stays), for |half_turns| below 2^31.
double unwrap_turned_phase(double phi, double half_turns);

// Whole-turn pass: where the difference of element l to element l - 1, as
// they stand, is strictly above pi (below -pi), one turn is taken from
// (added to) that element and every later one. half_turns receives each
// element's count (two per turn); the phase response is each element as it
// stands.
void unwrap_whole_turns(std::span<const double> phi, std::span<double> half_turns,
                        std::span<double> phase_response);

// Half-turn pass over the counts of the whole-turn pass, updated in place:
// threshold pi/2 and steps of pi, filling the phase delay -phase[m] / w[m]
// of each element as it stands after it. Element 0 of the phase delay
// repeats element 1, formed before this pass corrects it. With N = 1 the
// phase delay is 0.
void unwrap_half_turns(std::span<const double> phi, std::span<double> half_turns,
                       std::span<const double> w, std::span<double> phase_delay);

// Group delay -(phase[q] - phase[q-1]) / (w[q] - w[q-1]) of the elements as
// they stand, their difference formed from the raw phases and the counts
// with one rounding; element 0 repeats element 1. With N = 1 the group delay
// is 0.
void group_delay(std::span<const double> phi, std::span<const double> half_turns,
                 std::span<const double> w, std::span<double> delay);
