// The note that a script line is still running: a timer thread beside the
// statement writes "NAME:LINE: note: line LINE is still running, T s so far"
// to err once the line has run for a while, and again at longer intervals,
// until the statement ends. The statement itself, and every module call,
// stays on the calling thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

class StillRunning {
public:
  // Notes after first, then every 2.5 times first; writes to err under
  // err_mutex, which every other writer to err during the statement holds
  // too. A zero first means no notes. Without a thread there are no notes,
  // and the statement runs as ever.
  StillRunning(std::ostream &err, std::mutex &err_mutex, std::string origin, int64_t line,
               std::chrono::milliseconds first);
  // Stops the timer; no note is written after it returns.
  ~StillRunning();
  StillRunning(const StillRunning &) = delete;
  StillRunning &operator=(const StillRunning &) = delete;

private:
  void watch(std::chrono::milliseconds first);

  std::ostream &err_;
  std::mutex &err_mutex_;
  std::string origin_;
  int64_t line_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  std::thread thread_;
};
