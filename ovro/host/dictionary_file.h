// Reading the text of a dictionary file for the dict statement, within a
// size limit and only from a regular file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The text of a dictionary file: a regular file of at most max_bytes. Throws
// ScriptError, with the path and the reason, for anything else.
std::string read_dictionary_file(const std::filesystem::path &path, uintmax_t max_bytes);
