// Reading the text of a dictionary file within a size limit.
#include "dictionary_file.h"

#include "script_error.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

namespace {

// What a path that is not a regular file names, for the refusal.
const char *file_kind(std::filesystem::file_type type) {
  switch (type) {
  case std::filesystem::file_type::directory:
    return "a folder";
  case std::filesystem::file_type::fifo:
    return "a pipe";
  case std::filesystem::file_type::socket:
    return "a socket";
  case std::filesystem::file_type::block:
  case std::filesystem::file_type::character:
    return "a device";
  default:
    return "a special file";
  }
}

// The size comes as text because the caller may know it exactly or only as "more than" the limit.
[[noreturn]] void refuse_size(const std::filesystem::path &path, const std::string &size,
                              uintmax_t max_bytes) {
  throw ScriptError("dictionary file " + path_in_quotes(path) + " is " + size +
                    " bytes, more than the limit of " + std::to_string(max_bytes) +
                    " (--max-dict-size raises it)");
}

} // namespace

// The size is checked before reading and again while reading, since a file
// may grow in between.
std::string read_dictionary_file(const std::filesystem::path &path, uintmax_t max_bytes) {
  std::error_code error;
  // status follows symbolic links, so a link to a regular file is accepted. The error_code form
  // lets a failure be reported as a ScriptError with the path.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) {
    throw ScriptError("cannot read dictionary file " + path_in_quotes(path) + ": " +
                      error.message());
  }
  // This comes before the file is opened, since opening a pipe could block until something writes
  // to it.
  if (!std::filesystem::is_regular_file(status)) {
    throw ScriptError("dictionary file " + path_in_quotes(path) + " is " +
                      file_kind(status.type()) + ", not a regular file");
  }
  const uintmax_t size = std::filesystem::file_size(path, error);
  // A failure to get the size is not fatal here: the reading loop applies the same limit to the
  // bytes it receives.
  if (!error && size > max_bytes) {
    refuse_size(path, std::to_string(size), max_bytes);
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw ScriptError("cannot read dictionary file " + path_in_quotes(path) + ": " +
                      std::generic_category().message(errno));
  }
  std::string text;
  std::array<char, 65536> chunk{};
  // The last, short read fails but still delivers bytes, hence the gcount test. With 70000 bytes
  // the reads give 65536, then 4464 with the stream failed, then 0, which ends the loop.
  while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
    // Tested before appending, so text never grows past max_bytes; a file of exactly that size is
    // accepted.
    if (text.size() + static_cast<size_t>(file.gcount()) > max_bytes) {
      refuse_size(path, "more than " + std::to_string(max_bytes), max_bytes);
    }
    text.append(chunk.data(), static_cast<size_t>(file.gcount()));
  }
  // The loop ends the same way at the end of the file and on a device error; only bad() tells them
  // apart, and without it a cut-off text would be returned as whole.
  if (file.bad()) {
    throw ScriptError("cannot read dictionary file " + path_in_quotes(path) + ": read error");
  }
  return text;
}
