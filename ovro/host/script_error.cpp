// Quoting of names and paths in the host's error lines.
#include "script_error.h"

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
// "literal" + std::string.
std::string in_quotes(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string path_in_quotes(const std::filesystem::path &path) {
  return in_quotes(path.generic_string());
}
