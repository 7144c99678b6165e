#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace crl::platform {

// One log line as stored in the file: "[<ms>] <text>" and CR LF, in UTF-8. Every line feed of
// the text becomes CR LF too, and the text ends at its first zero unit.
std::string FormatLogLine(uint64_t steadyMilliseconds, std::u16string_view line);

// Appends time-stamped lines to one UTF-8 log file on a background thread. Lines written before
// the path is known wait in the queue; every line also enters the crash reporter's ring of
// recent lines at once, so a crash report quotes it even if the file never sees it.
class LogWriter {
 public:
  LogWriter();
  // Writes the lines still queued when a path is set; lines without a path are dropped.
  ~LogWriter();

  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Takes effect for the next batch of lines.
  void SetPath(std::filesystem::path path);

  // One line without its line ending. Dropped (after entering the crash reporter's ring) once the
  // writer is stopping.
  void Write(std::u16string line);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::u16string> queue_;
  std::filesystem::path path_;
  bool stopping_ = false;
  std::thread worker_;  // started last, once everything it reads exists
};

}  // namespace crl::platform
