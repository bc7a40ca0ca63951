// Finding room for the notes of a panel.
#include "plot_notes.h"

#include <algorithm>
#include <array>

namespace {

struct Point {
  double x = 0;
  double y = 0;
};

// Liang-Barsky: whether the segment from a to b meets the box.
bool segment_meets(Point a, Point b, const NoteBox &box) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const std::array<double, 4> p{-dx, dx, -dy, dy};
  const std::array<double, 4> q{a.x - box.left, box.right - a.x, a.y - box.bottom, box.top - a.y};
  double enter = 0;
  double leave = 1;
  for (size_t i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) {
        return false;
      }
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    if (enter > leave) {
      return false;
    }
  }
  return true;
}

// Notes keep this far from the frame, in characters and lines.
constexpr double margin_characters = 0.8;
constexpr double margin_lines = 0.4;
// The curves' top stays this far below a raised range's notes, in lines.
constexpr double gap_lines = 0.5;

} // namespace

NoteBox note_box(NoteCorner corner, const std::vector<std::string> &notes,
                 const PanelFrame &frame) {
  size_t characters = 0;
  for (const std::string &note : notes) {
    characters = std::max(characters, note.size());
  }
  const double char_width = note_character_width / (frame.right - frame.left);
  const double line_height = note_line_height / (frame.top - frame.bottom);
  const double width = (static_cast<double>(characters) + margin_characters) * char_width;
  const double height = (static_cast<double>(notes.size()) + margin_lines) * line_height;
  const bool right = corner == NoteCorner::top_right || corner == NoteCorner::bottom_right;
  const bool top = corner == NoteCorner::top_right || corner == NoteCorner::top_left;
  NoteBox box{corner, 0, 0, 0, 0};
  box.left = right ? 1 - width : 0;
  box.right = right ? 1 : width;
  box.bottom = top ? 1 - height : 0;
  box.top = top ? 1 : height;
  return box;
}

bool crosses_curves(const Panel &panel, const NoteBox &box) {
  const double x_width = panel.x_range.high - panel.x_range.low;
  const double y_height = panel.y_range.high - panel.y_range.low;
  const auto at = [&](double x, double y) {
    return Point{(x - panel.x_range.low) / x_width, (y - panel.y_range.low) / y_height};
  };
  for (const Curve &curve : panel.curves) {
    const bool stems = curve.style == CurveStyle::stems;
    if (stems && segment_meets(at(panel.x_range.low, 0), at(panel.x_range.high, 0), box)) {
      return true;
    }
    for (const CurvePiece &piece : curve.pieces) {
      for (size_t i = 0; i < piece.x.size(); ++i) {
        const Point point = at(piece.x[i], piece.y[i]);
        const Point from = stems   ? at(piece.x[i], 0)
                           : i > 0 ? at(piece.x[i - 1], piece.y[i - 1])
                                   : point;
        if (segment_meets(from, point, box)) {
          return true;
        }
      }
    }
  }
  return false;
}

void place_notes(Panel &panel, const PanelFrame &frame) {
  if (panel.notes.empty()) {
    panel.note_box = note_box(NoteCorner::top_right, panel.notes, frame);
    return;
  }
  for (const NoteCorner corner : {NoteCorner::top_right, NoteCorner::top_left,
                                  NoteCorner::bottom_right, NoteCorner::bottom_left}) {
    const NoteBox box = note_box(corner, panel.notes, frame);
    if (!crosses_curves(panel, box)) {
      panel.note_box = box;
      return;
    }
  }
  // Every corner is crossed: the range grows upwards until the curves'
  // highest point lies a little below the notes.
  const NoteBox box = note_box(NoteCorner::top_right, panel.notes, frame);
  const double line_height = note_line_height / (frame.top - frame.bottom);
  const double room = std::max(box.bottom - gap_lines * line_height, 0.1);
  panel.y_range.high = panel.y_range.low + (panel.y_range.high - panel.y_range.low) / room;
  panel.note_box = box;
}
