// Fitting the texts of a plot (titles, notes, legend entries) into lines of
// a given width: wrapped at spaces, and shortened with the number of words
// left out when they would need more lines than they have.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text in at most `lines` lines of at most `width` characters each. A
// word longer than a line is cut; a text that needs more lines ends its last
// line in " ... (N more words)", N being
// the count of words it leaves out.
std::vector<std::string> fit_text(std::string_view text, size_t width, size_t lines);
