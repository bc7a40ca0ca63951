// The error of a bad script line, and the quoting of names and paths in its
// text, shared by the statements and the pieces they call.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// A bad script line; what() is the text of its error line.
class ScriptError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A name in double quotes, as error lines show it.
std::string in_quotes(std::string_view text);

// Paths in messages use forward slashes on every system.
std::string path_in_quotes(const std::filesystem::path &path);
