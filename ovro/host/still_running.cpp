// The timer thread behind the "still running" notes of long script lines.
#include "still_running.h"

#include <cstdio>
#include <ostream>
#include <system_error>

StillRunning::StillRunning(std::ostream &err, std::mutex &err_mutex, std::string origin,
                           int64_t line, std::chrono::milliseconds first)
    : err_(err), err_mutex_(err_mutex), origin_(std::move(origin)), line_(line) {
  if (first.count() <= 0) {
    return;
  }
  try {
    thread_ = std::thread(&StillRunning::watch, this, first);
  } catch (const std::exception &) {
    // No thread (no memory, no resources): the line runs without notes.
  }
}

StillRunning::~StillRunning() {
  if (!thread_.joinable()) {
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stop_.notify_one();
  thread_.join();
}

void StillRunning::watch(std::chrono::milliseconds first) {
  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  auto wait = std::chrono::duration_cast<clock::duration>(first);
  clock::time_point next = start + wait;
  std::unique_lock lock(mutex_);
  while (!stop_.wait_until(lock, next, [this] { return stopped_; })) {
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    // Built in a fixed buffer: the note needs no memory of its own.
    char note[64];
    std::snprintf(note, sizeof note, ": note: line %lld is still running, %.1f s so far\n",
                  static_cast<long long>(line_), seconds);
    {
      const std::lock_guard err_lock(err_mutex_);
      err_ << origin_ << ':' << line_ << note << std::flush;
    }
    wait = wait * 5 / 2;
    next += wait;
  }
}
