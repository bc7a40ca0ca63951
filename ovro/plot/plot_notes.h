// Placing a panel's notes clear of its curves: in the first corner of the
// frame that no drawn line crosses (top right, top left, bottom right,
// bottom left); when every corner is taken, above the frame beside the
// panel's title if they fit there, or else in the corner that the fewest
// drawn lines cross, over a background. The ranges stay as they are, so
// that the curves keep the whole frame.
#pragma once

#include "plot_figure.h"

#include <cstddef>

// The notes' box in the corner: as many lines as there are notes and as
// wide as the longest, with the insets from the frame's edges.
NoteBox note_box(NoteCorner corner, const std::vector<std::string> &notes, const PanelFrame &frame);

// How many drawn lines of the panel meet the box: a curve's segments,
// single points, stems with their markers and the stems' base line.
size_t crossings(const Panel &panel, const NoteBox &box);
bool crosses_curves(const Panel &panel, const NoteBox &box);

// Above a frame there is room for this many lines of notes beside the
// panel's title: two under a row of panels and its axis label, as many
// under the figure's title when it has one line, one when it has two.
size_t lines_above(size_t panel_index, size_t title_lines);

// Sets panel.note_box; lines_above is the room above the frame.
void place_notes(Panel &panel, const PanelFrame &frame, size_t lines_above);
