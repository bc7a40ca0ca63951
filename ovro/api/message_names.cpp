// The names a box answers to, for the console errors that refuse a message
// or an attribute argument: the list of them, and the one the user most
// likely meant.
#include "internal.h"

#include "edit_distance.h"

#include <algorithm>
#include <cctype>

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Names that differ only in case are taken first; otherwise the single
// nearest name within two edits, where the word is long enough that two
// edits do not make it another word altogether.
std::string closest_name(std::string_view word, const std::vector<std::string> &names) {
  for (const std::string &name : names) {
    if (equal_ignoring_case(word, name)) {
      return name;
    }
  }
  const size_t allowed = std::min<size_t>(2, word.size() / 3);
  std::string best;
  size_t best_distance = allowed + 1;
  bool tie = false;
  for (const std::string &name : names) {
    const size_t distance = edit_distance(word, name);
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
      tie = false;
    } else if (distance == best_distance) {
      tie = true;
    }
  }
  return tie ? std::string() : best;
}

std::string joined(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

std::vector<std::string> attribute_names(ovro_class *c) {
  std::vector<std::string> names;
  for (const attribute_record *a : c->attributes) {
    names.emplace_back(a->name->name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every message a patch can send: the bound methods but the host-only ones,
// and the attributes, which a message of their name sets.
std::vector<std::string> message_names(ovro_class *c) {
  std::vector<std::string> names = attribute_names(c);
  for (const auto &[name, object] : c->methods.entries) {
    if (reinterpret_cast<const method_record *>(object)->type != OVRO_T_HOSTONLY) {
      names.emplace_back(name->name);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// " (did you mean "x"?)" when one name is close, else nothing.
std::string did_you_mean(std::string_view word, const std::vector<std::string> &names) {
  const std::string closest = closest_name(word, names);
  return closest.empty() ? std::string() : " (did you mean \"" + closest + "\"?)";
}

} // namespace

namespace ovro_internal {

std::string unknown_message_text(ovro_class *c, std::string_view selector) {
  const std::vector<std::string> names = message_names(c);
  return "doesn't understand \"" + std::string(selector) + "\"" + did_you_mean(selector, names) +
         "; it understands" + (names.empty() ? std::string(" nothing") : ": " + joined(names));
}

std::string unknown_attribute_text(ovro_class *c, std::string_view name) {
  const std::vector<std::string> names = attribute_names(c);
  const std::string closest = did_you_mean(name, names);
  if (!closest.empty()) {
    return "no attribute \"" + std::string(name) + "\"" + closest;
  }
  return "no attribute \"" + std::string(name) + "\"; " +
         (names.empty() ? "it has no attributes" : "its attributes: " + joined(names));
}

} // namespace ovro_internal
