// Wrapping and shortening the texts of a plot.
#include "plot_text.h"

#include <algorithm>

namespace {

// Greedy wrapping of the words into lines of width; a word longer than a
// line is cut into pieces of width.
std::vector<std::string> wrap(const std::vector<std::string_view> &words, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::string_view word : words) {
    while (word.size() > width) {
      if (!line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
      }
      lines.emplace_back(word.substr(0, width));
      word.remove_prefix(width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) {
      line += ' ';
    }
    line += word;
  }
  if (!line.empty()) {
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) {
      words.push_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return words;
}

} // namespace

std::vector<std::string> fit_text(std::string_view text, size_t width, size_t lines) {
  width = std::max<size_t>(width, 1);
  lines = std::max<size_t>(lines, 1);
  const std::vector<std::string_view> words = words_of(text);
  std::vector<std::string> wrapped = wrap(words, width);
  if (wrapped.size() <= lines) {
    return wrapped;
  }
  // As many words as fit before the note of how many are left out.
  for (size_t kept = words.size(); kept-- > 0;) {
    const size_t left_out = words.size() - kept;
    const std::string rest =
        " ... (" + std::to_string(left_out) + (left_out == 1 ? " more word)" : " more words)");
    std::vector<std::string_view> head(words.begin(), words.begin() + static_cast<long>(kept));
    std::vector<std::string> shortened = wrap(head, width);
    if (shortened.empty()) {
      if (rest.size() - 1 <= width) {
        return {rest.substr(1)};
      }
      continue;
    }
    if (shortened.size() <= lines && shortened.back().size() + rest.size() <= width) {
      shortened.back() += rest;
      return shortened;
    }
    if (shortened.size() < lines && rest.size() <= width + 1) {
      shortened.push_back(rest.substr(1));
      return shortened;
    }
  }
  // A line too narrow even for the note: the lines as they come.
  wrapped.resize(lines);
  return wrapped;
}
