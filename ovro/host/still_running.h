// The note that a script line is still running: one timer thread beside the
// statements writes "NAME:LINE: note: line LINE is still running, T s so
// far" to err once a line has run for a while, and again at longer
// intervals, until the line ends. The statements themselves, and every
// module call, stay on the calling thread; a line that ends in time costs
// two locks of a mutex and no wake-up of the timer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

class StillRunning {
public:
  // Notes after first, then every 2.5 times first (5 s after 2 s); writes to
  // err under err_mutex, which every other writer to err while a line runs
  // holds too. Throws std::system_error when there is no thread.
  StillRunning(std::ostream &err, std::mutex &err_mutex, std::chrono::milliseconds first);
  // Stops the timer; no note is written after it returns.
  ~StillRunning();
  StillRunning(const StillRunning &) = delete;
  StillRunning &operator=(const StillRunning &) = delete;

  // A line starts, or the line ends. The origin's name must stay alive
  // until end().
  void begin(const std::string &origin, int64_t line);
  void end();

private:
  void watch();

  std::ostream &err_;
  std::mutex &err_mutex_;
  const std::chrono::milliseconds first_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool idle_ = false;                   // the timer waits for a line, with no deadline
  const std::string *origin_ = nullptr; // null between lines
  int64_t line_ = 0;
  uint64_t lines_begun_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::thread thread_;
};

// Marks one line as running for its lifetime; nothing when watch is null.
class RunningLine {
public:
  RunningLine(StillRunning *watch, const std::string &origin, int64_t line) : watch_(watch) {
    if (watch_ != nullptr) {
      watch_->begin(origin, line);
    }
  }
  ~RunningLine() {
    if (watch_ != nullptr) {
      watch_->end();
    }
  }
  RunningLine(const RunningLine &) = delete;
  RunningLine &operator=(const RunningLine &) = delete;

private:
  StillRunning *watch_;
};
