// Placing a panel's notes clear of its curves: in the first corner of the
// frame that no drawn line crosses (top right, top left, bottom right,
// bottom left), or, when every corner is taken, at the top right with the
// value range raised so that the curves stay below the notes.
#pragma once

#include "plot_figure.h"

#include <cstddef>

// The notes' box in the corner: as many lines as there are notes and as
// wide as the longest, with a small margin from the frame's edges.
NoteBox note_box(NoteCorner corner, const std::vector<std::string> &notes, const PanelFrame &frame);

// Whether a drawn line of the panel meets the box: a curve's segments, a
// single point, a stem or the stems' base line.
bool crosses_curves(const Panel &panel, const NoteBox &box);

// Sets panel.note_box, and raises panel.y_range when it must.
void place_notes(Panel &panel, const PanelFrame &frame);
