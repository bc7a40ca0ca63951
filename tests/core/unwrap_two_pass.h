// The unwrapping as three passes run one after the other, kept beside the
// tests as the reference that the one sweep (response/unwrap.h) must meet
// bit for bit: a whole-turn pass, a half-turn pass over its counts, and the
// group delay from the final counts.
#pragma once

#include <span>

namespace two_pass {

// Whole-turn pass: where the difference of element l to element l - 1, as
// they stand, is strictly above pi (below -pi), one turn is taken from
// (added to) that element and every later one. half_turns receives each
// element's count (two per turn); the phase response is each element as it
// stands.
void whole_turn_pass(std::span<const double> phi, std::span<double> half_turns,
                     std::span<double> phase_response);

// Half-turn pass over the counts of the whole-turn pass, updated in place:
// threshold pi/2 and steps of pi, filling the phase delay -phase[m] / w[m]
// of each element as it stands after it. Element 0 of the phase delay
// repeats element 1, formed before this pass corrects it. With N = 1 the
// phase delay is 0.
void half_turn_pass(std::span<const double> phi, std::span<double> half_turns,
                    std::span<const double> w, std::span<double> phase_delay);

// Group delay of the elements as they stand under the final counts;
// element 0 repeats element 1. With N = 1 the group delay is 0.
void group_delay(std::span<const double> phi, std::span<const double> half_turns,
                 std::span<const double> w, std::span<double> delay);

} // namespace two_pass
