// Phase unwrapping and the two delays derived from the phase, in one pass
// over spans of equal length N (w may be longer; only its first N elements
// are read).
//
// The raw phase phi is left as it is; what the unwrapping adds is kept as a
// whole number of half turns per element, and the phase as it stands is
// phi[l] + half_turns * pi with pi carried beyond double and one rounding
// (unwrap_turned_phase). So an element reached by m corrections carries one
// rounding, not m: over thousands of turns the unwrapped phase stays within
// an ulp of the exact raw phase plus its turns, and the group delay takes
// the exact difference of two such values rather than the difference of two
// rounded ones.
#pragma once

#include <span>

// phi + half_turns * pi rounded once (phi itself where half_turns is 0, so
// that a -0.0 stays), for |half_turns| below 2^31.
double unwrap_turned_phase(double phi, double half_turns);

// The three lists of the phase group, from the decisions of two unwrapping
// rules made element by element in one sweep:
//
// Whole turns: where the difference of element l to element l - 1, as they
// stand under this rule, is strictly above pi (below -pi), one turn is taken
// from (added to) that element and every later one. The phase response is
// each element as it stands under this rule alone.
//
// Half turns, over the result of the whole turns: threshold pi/2 and steps
// of pi. The phase delay is -phase[m] / w[m] of each element as it stands
// under both rules; element 0 repeats element 1 as it stands under the whole
// turns alone. With N = 1 the phase delay is 0.
//
// The group delay is -(phase[q] - phase[q-1]) / (w[q] - w[q-1]) of the
// elements as they stand under both rules, their difference formed from the
// raw phases and the counts with one rounding; element 0 repeats element 1.
// With N = 1 the group delay is 0.
//
// Each rule's decision at l depends only on elements up to l, which is what
// lets one sweep make both. The results are those of the whole-turn pass,
// the half-turn pass and the group delay run one after the other.
void unwrap_phase_group(std::span<const double> phi, std::span<const double> w,
                        std::span<double> phase_response, std::span<double> phase_delay,
                        std::span<double> group_delay);
