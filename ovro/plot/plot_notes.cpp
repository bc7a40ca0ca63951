// Finding room for the notes of a panel.
#include "plot_notes.h"

#include <algorithm>
#include <array>

namespace {

// Chooses where a panel's notes stand by counting the drawn lines that each candidate box would
// cover. Everything is compared in fractions of the frame, from 0 at the bottom left to 1 at the
// top right: note_box turns text sizes into such a box, and crossings maps the curves' values to
// points like this one. place_notes tries the corners in order, then the room above the frame, and
// last falls back to the least crossed corner.
struct Point {
  double x = 0;
  double y = 0;
};

// Liang-Barsky: whether the segment from a to b meets the box.
bool segment_meets(Point a, Point b, const NoteBox &box) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // For each edge (left, right, bottom, top), p is the speed towards the outside and q the
  // distance from a to the edge, negative when a lies outside it. The segment crosses the edge at
  // t = q / p, with t from 0 at a to 1 at b.
  const std::array<double, 4> p{-dx, dx, -dy, dy};
  const std::array<double, 4> q{a.x - box.left, box.right - a.x, a.y - box.bottom, box.top - a.y};
  double enter = 0;
  double leave = 1;
  for (size_t i = 0; i < 4; ++i) {
    // Parallel to this edge, the segment is either outside it for its whole length or not limited
    // by it. When a equals b, all four edges come here and the test becomes whether the point lies
    // in the box, its border included.
    if (p[i] == 0) {
      if (q[i] < 0) {
        return false;
      }
      continue;
    }
    const double t = q[i] / p[i];
    // From (0, 0.5) to (1, 0.5) against a box from 0.8 to 1 across and 0.4 to 0.6 up, the left
    // edge sets enter to 0.8 and the right one leaves leave at 1, so they meet.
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

// Beyond the text, the box keeps this much room from what the curves may
// cross, in lines.
constexpr double margin_lines = 0.3;

} // namespace

NoteBox note_box(NoteCorner corner, const std::vector<std::string> &notes,
                 const PanelFrame &frame) {
  size_t characters = 0;
  for (const std::string &note : notes) {
    characters = std::max(characters, note.size());
  }
  // Text sizes are fractions of the page, so dividing by the frame's size makes them fractions of
  // the frame. In a frame 0.4 of the page wide, a character takes 10.5 / 1600 / 0.4 = 0.0164, and
  // 40 of them with both insets 0.706.
  const double char_width = note_character_width / (frame.right - frame.left);
  const double line_height = note_line_height / (frame.top - frame.bottom);
  const double width = static_cast<double>(characters) * char_width +
                       2 * note_inset_width / (frame.right - frame.left);
  const double height = (static_cast<double>(notes.size()) + margin_lines) * line_height +
                        note_inset_height / (frame.top - frame.bottom);
  const bool right = corner == NoteCorner::top_right || corner == NoteCorner::bottom_right;
  const bool top = corner == NoteCorner::top_right || corner == NoteCorner::top_left;
  NoteBox box{corner, 0, 0, 0, 0};
  box.left = right ? 1 - width : 0;
  box.right = right ? 1 : width;
  box.bottom = top ? 1 - height : 0;
  box.top = top ? 1 : height;
  return box;
}

size_t crossings(const Panel &panel, const NoteBox &box) {
  // Both ranges need a width other than zero, since every position is divided by it.
  const double x_width = panel.x_range.high - panel.x_range.low;
  const double y_height = panel.y_range.high - panel.y_range.low;
  const auto at = [&](double x, double y) {
    return Point{(x - panel.x_range.low) / x_width, (y - panel.y_range.low) / y_height};
  };
  size_t count = 0;
  for (const Curve &curve : panel.curves) {
    const bool stems = curve.style == CurveStyle::stems;
    // The stems' base line lies at the value 0 and counts once for each curve with stems.
    if (stems && segment_meets(at(panel.x_range.low, 0), at(panel.x_range.high, 0), box)) {
      ++count;
    }
    for (const CurvePiece &piece : curve.pieces) {
      for (size_t i = 0; i < piece.x.size(); ++i) {
        const Point point = at(piece.x[i], piece.y[i]);
        // A stem runs from 0 to its value, a line from the point before. The first point of a
        // piece is paired with itself, so that a piece of one point still counts.
        const Point from = stems   ? at(piece.x[i], 0)
                           : i > 0 ? at(piece.x[i - 1], piece.y[i - 1])
                                   : point;
        if (segment_meets(from, point, box)) {
          // Reached only when the stem itself misses the box, so a stem and its marker count once
          // together.
          ++count;
        } else if (stems && point.x + panel.marker_width > box.left &&
                   point.x - panel.marker_width < box.right &&
                   point.y + panel.marker_height > box.bottom &&
                   point.y - panel.marker_height < box.top) {
          ++count;
        }
      }
    }
  }
  return count;
}

bool crosses_curves(const Panel &panel, const NoteBox &box) { return crossings(panel, box) > 0; }

size_t lines_above(size_t panel_index, size_t title_lines) {
  // Panels 0 and 1 form the top row, right under the figure's title.
  return panel_index < 2 && title_lines > 1 ? 1 : 2;
}

void place_notes(Panel &panel, const PanelFrame &frame, size_t lines_above) {
  if (panel.notes.empty()) {
    panel.note_box = note_box(NoteCorner::top_right, panel.notes, frame);
    return;
  }
  NoteBox fewest_crossed;
  size_t fewest = 0;
  for (const NoteCorner corner : {NoteCorner::top_right, NoteCorner::top_left,
                                  NoteCorner::bottom_right, NoteCorner::bottom_left}) {
    NoteBox box = note_box(corner, panel.notes, frame);
    const size_t count = crossings(panel, box);
    if (count == 0) {
      panel.note_box = box;
      return;
    }
    // The first corner is taken whatever its count, as fewest holds no real value yet. Later ones
    // must be strictly better, so a tie keeps the earlier: counts of 5, 3, 3 and 7 choose the top
    // left.
    if (corner == NoteCorner::top_right || count < fewest) {
      fewest = count;
      box.backed = true;
      fewest_crossed = box;
    }
  }
  // Above the frame the lines stand from the frame's top upwards, right
  // aligned, as far left as the end of the title and a gap.
  size_t characters = 0;
  for (const std::string &note : panel.notes) {
    characters = std::max(characters, note.size());
  }
  const double char_width = note_character_width / (frame.right - frame.left);
  const double line_height = note_line_height / (frame.top - frame.bottom);
  const double left = 1 - static_cast<double>(characters) * char_width;
  // The extra character is the gap after the title. With 0.0164 a character, a title of 11 ends at
  // 0.197 and a note of 40 starts at 0.344, so they fit side by side.
  const double title_end = static_cast<double>(panel.title.size() + 1) * char_width;
  if (panel.notes.size() <= lines_above && left >= title_end) {
    panel.note_box = {NoteCorner::above, left, 1, 1,
                      1 + static_cast<double>(panel.notes.size()) * line_height};
    return;
  }
  panel.note_box = fewest_crossed;
}
