// The drawing process and the checks behind write_plot_file.
#include "plot_file.h"

#include "plot_draw.h"
#include "replace_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Lets the caller's draw function fill a temporary file in a forked child and moves that file to
// its path only once it proves whole. write_plot_file sets the order: directory test, temporary
// file, draw_in_child, is_complete, rename. The later steps hand back a reason as text, empty for
// success, so that one branch can remove the temporary file and throw. The child's memory is its
// own after the fork, so its outcome returns as an exit status and its reason as bytes through a
// pipe.
[[noreturn]] void fail_errno(int error) { throw PlotError(std::generic_category().message(error)); }

// Whether the file ends as a whole file of the format does.
bool is_complete(const std::filesystem::path &path, PlotFormat format) {
  // Opened at its end, the file gives its size through tellg. One that cannot be opened counts as
  // 0 bytes and fails the length test, which also keeps the seek below from going before the
  // start.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
  constexpr std::streamoff tail_size = 16;
  if (size < tail_size) {
    return false;
  }
  std::array<char, tail_size> tail{};
  file.seekg(size - tail_size);
  if (!file.read(tail.data(), tail_size)) {
    return false;
  }
  const std::string_view end(tail.data(), tail.size());
  if (format == PlotFormat::png) {
    // The IEND chunk: no data, its type and its fixed CRC.
    constexpr std::string_view iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    return end.ends_with(iend);
  }
  // Up to 10 bytes of white space may follow the 6 of the closing tag within the 16 read; a tail
  // of white space alone gives npos.
  const size_t last = end.find_last_not_of(" \t\r\n");
  return last != std::string_view::npos && end.substr(0, last + 1).ends_with("</svg>");
}

std::string with_reason(const char *what, int error) {
  std::string text = what;
  text += std::generic_category().message(error);
  return text;
}

// Draws in a child; the reason why the child failed, or empty.
std::string draw_in_child(const std::filesystem::path &temporary,
                          const std::function<void(const std::filesystem::path &)> &draw) {
  // What the parent has buffered must not be written twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // The child's reason for a failure it catches comes back through a pipe.
  std::array<int, 2> reason_pipe{};
  if (pipe(reason_pipe.data()) != 0) {
    return with_reason("cannot start the drawing process: ", errno);
  }
  const pid_t child = fork();
  if (child < 0) {
    // Saved first, because the two close calls may change errno.
    const int error = errno;
    close(reason_pipe[0]);
    close(reason_pipe[1]);
    return with_reason("cannot start the drawing process: ", error);
  }
  if (child == 0) {
    close(reason_pipe[0]);
    int status = 0;
    try {
      draw(temporary);
    } catch (const std::bad_alloc &) {
      constexpr std::string_view text = "out of memory";
      // Both values mean failure: with 2 nothing was sent, and the parent falls back to its
      // general text.
      status = write(reason_pipe[1], text.data(), text.size()) >= 0 ? 1 : 2;
    } catch (const std::exception &error) {
      status = write(reason_pipe[1], error.what(), std::strlen(error.what())) >= 0 ? 1 : 2;
    }
    // Ends the child without exit handlers or a flush of the stream buffers copied from the
    // parent, and keeps it from returning into the caller's code.
    _exit(status);
  }
  // While the parent held this end open, the read loop would never see the end of the pipe.
  close(reason_pipe[1]);
  std::string told;
  std::array<char, 256> chunk{};
  ssize_t count = 0;
  // Emptied before waitpid, so that a child with a long reason cannot block on a full pipe while
  // the parent waits for it. An interrupted read appends nothing and tries again.
  while ((count = read(reason_pipe[0], chunk.data(), chunk.size())) != 0) {
    if (count < 0 && errno != EINTR) {
      break;
    }
    told.append(chunk.data(), static_cast<size_t>(std::max<ssize_t>(count, 0)));
  }
  close(reason_pipe[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return with_reason("lost the drawing process: ", errno);
    }
  }
  if (WIFSIGNALED(status)) {
    std::string reason = "the plotting library failed (";
    reason += strsignal(WTERMSIG(status));
    reason += "); memory may have run out";
    return reason;
  }
  if (WEXITSTATUS(status) != 0) {
    return told.empty() ? "the plotting library failed" : told;
  }
  return {};
}

} // namespace

void write_plot_file(const std::filesystem::path &path, PlotFormat format,
                     const std::function<void(const std::filesystem::path &)> &draw) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    fail_errno(EISDIR);
  }
  std::filesystem::path temporary;
  std::string reason = make_temporary(path, temporary);
  if (!reason.empty()) {
    throw PlotError(reason);
  }
  reason = draw_in_child(temporary, draw);
  if (reason.empty() && !is_complete(temporary, format)) {
    reason = "the file was cut short (the disk is full or the file size limit was reached)";
  }
  if (reason.empty()) {
    reason = rename_over(temporary, path);
  }
  if (!reason.empty()) {
    // The error code overload keeps a failed removal from replacing the reason thrown next.
    std::filesystem::remove(temporary, ignored);
    throw PlotError(reason);
  }
}
