// Putting a file in place so that a failure never leaves a broken file
// behind: the new contents go to a temporary file in the same folder, which
// is renamed over the path only when it is complete, so that an earlier
// file at the path survives any failure. On POSIX systems and on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Makes a new empty file beside the path, readable as a file the user
// creates would be, and sets temporary to it. The reason when it cannot
// (the folder is missing or cannot be written), or empty.
std::string make_temporary(const std::filesystem::path &path, std::filesystem::path &temporary);

// Renames from over to, replacing a file there. The reason when it cannot,
// or empty.
std::string rename_over(const std::filesystem::path &from, const std::filesystem::path &to);

// Writes the text to a temporary file beside the path, checks that every
// byte reached the file, and renames it over the path. The reason when
// anything fails (the path is a folder, the folder cannot be written, the
// disk is full, the file size limit), with no temporary file left; empty on
// success.
std::string replace_file(const std::filesystem::path &path, std::string_view text);
