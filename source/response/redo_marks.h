// Finding the marked points of the grid evaluation: each point has a byte
// of flags, one per polynomial that must redo it, and few points are marked
// on most filters, so the search steps over eight unmarked bytes at a time.
#pragma once

#include <cstdint>
#include <cstring>

// The first i in [from, n) whose marks[i] has one of the flags set, or n.
inline int32_t next_marked_point(const std::uint8_t *marks, int32_t from, int32_t n,
                                 std::uint8_t flags) {
  const std::uint64_t wanted = flags * std::uint64_t{0x0101010101010101};
  int32_t i = from;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, marks + i, sizeof eight);
    if ((eight & wanted) != 0) {
      break;
    }
  }
  while (i < n && (marks[i] & flags) == 0) {
    ++i;
  }
  return i;
}
