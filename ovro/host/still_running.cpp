// The timer thread behind the "still running" notes of long script lines.
#include "still_running.h"

#include <cstdio>
#include <ostream>

StillRunning::StillRunning(std::ostream &err, std::mutex &err_mutex,
                           std::chrono::milliseconds first)
    : err_(err), err_mutex_(err_mutex), first_(first), thread_(&StillRunning::watch, this) {}

StillRunning::~StillRunning() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StillRunning::begin(const std::string &origin, int64_t line) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    origin_ = &origin;
    line_ = line;
    started_ = std::chrono::steady_clock::now();
    ++lines_begun_;
    wake = idle_;
  }
  // A timer that waits for an earlier line's deadline finds this line then.
  if (wake) {
    wake_.notify_one();
  }
}

void StillRunning::end() {
  const std::lock_guard lock(mutex_);
  origin_ = nullptr;
}

void StillRunning::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (origin_ == nullptr) {
      idle_ = true;
      wake_.wait(lock, [this] { return stopping_ || origin_ != nullptr; });
      idle_ = false;
      continue;
    }
    const uint64_t line = lines_begun_;
    const std::chrono::steady_clock::duration again = first_ * 5 / 2;
    std::chrono::steady_clock::time_point next = started_ + first_;
    while (!wake_.wait_until(
        lock, next, [&] { return stopping_ || origin_ == nullptr || lines_begun_ != line; })) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
      // Built in a fixed buffer: the note needs no memory of its own.
      char note[80];
      std::snprintf(note, sizeof note, ": note: line %lld is still running, %.1f s so far\n",
                    static_cast<long long>(line_), seconds);
      {
        const std::lock_guard err_lock(err_mutex_);
        err_ << *origin_ << ':' << line_ << note << std::flush;
      }
      next += again;
    }
  }
}
