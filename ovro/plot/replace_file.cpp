// Temporary files beside a path and their renaming over it: mkstemp and
// rename on POSIX systems, an exclusive create and MoveFileExW on Windows.
#include "replace_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string errno_reason(int error) { return std::generic_category().message(error); }

// The hidden name beside the path that a temporary file starts from.
std::string hidden_name(const std::filesystem::path &path) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // "literal" + std::string.
  std::string hidden = ".";
  hidden += path.filename().string();
  return hidden;
}

#ifdef _WIN32

// Opens a new file for writing that did not exist before; -1 when it did or
// cannot be made.
int create_new(const std::filesystem::path &path) {
  return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int write_some(int file, const char *data, size_t size) {
  constexpr size_t most = 1 << 30;
  return _write(file, data, static_cast<unsigned>(size < most ? size : most));
}

int close_file(int file) { return _close(file); }

#else

int write_some(int file, const char *data, size_t size) {
  return static_cast<int>(write(file, data, size < (size_t{1} << 30) ? size : size_t{1} << 30));
}

int close_file(int file) { return close(file); }

#endif

// Makes the temporary file and opens it for writing; the reason or empty.
std::string open_temporary(const std::filesystem::path &path, std::filesystem::path &temporary,
                           int &file) {
#ifdef _WIN32
  // Names made from the process and a count until one is new.
  const std::string base = hidden_name(path) + "." + std::to_string(GetCurrentProcessId()) + ".";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path name = path.parent_path() / (base + std::to_string(attempt));
    file = create_new(name);
    if (file >= 0) {
      temporary = name;
      return {};
    }
    if (errno != EEXIST) {
      return errno_reason(errno);
    }
  }
  return errno_reason(EEXIST);
#else
  const std::string name = (path.parent_path() / (hidden_name(path) + ".XXXXXX")).string();
  std::vector<char> text(name.begin(), name.end());
  text.push_back('\0');
  file = mkstemp(text.data());
  if (file < 0) {
    return errno_reason(errno);
  }
  // mkstemp makes the file private; give it the user's usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(file, 0666 & ~mask);
  temporary = std::filesystem::path(text.data());
  return {};
#endif
}

// Writes all of the text; the reason or empty.
std::string write_all(int file, std::string_view text) {
  while (!text.empty()) {
    const int written = write_some(file, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return written < 0 ? errno_reason(errno)
                         : "the file was cut short (the disk is full or the file size limit was "
                           "reached)";
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

} // namespace

std::string make_temporary(const std::filesystem::path &path, std::filesystem::path &temporary) {
  int file = -1;
  std::string reason = open_temporary(path, temporary, file);
  if (reason.empty()) {
    close_file(file);
  }
  return reason;
}

std::string rename_over(const std::filesystem::path &from, const std::filesystem::path &to) {
#ifdef _WIN32
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    return std::system_category().message(static_cast<int>(GetLastError()));
  }
#else
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return errno_reason(errno);
  }
#endif
  return {};
}

std::string replace_file(const std::filesystem::path &path, std::string_view text) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    return errno_reason(EISDIR);
  }
  std::filesystem::path temporary;
  int file = -1;
  std::string reason = open_temporary(path, temporary, file);
  if (!reason.empty()) {
    return reason;
  }
  reason = write_all(file, text);
  if (close_file(file) != 0 && reason.empty()) {
    reason = errno_reason(errno);
  }
  if (reason.empty()) {
    reason = rename_over(temporary, path);
  }
  if (!reason.empty()) {
    std::filesystem::remove(temporary, ignored);
  }
  return reason;
}
