#include "platform/writers/log_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <utility>

#include "platform/crash/crash_reporter_state.h"
#include "platform/files/posix_file.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

namespace crl::platform {
namespace {

uint64_t SteadyMillisecondsNow() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Opens the log for appending, creating it when missing. Anything but a regular file (a folder,
// a FIFO with no reader, a device) is refused without blocking.
UniqueFd OpenLogForAppend(const std::filesystem::path& path) {
  UniqueFd fd(
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd.valid()) return fd;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return UniqueFd();
  return fd;
}

}  // namespace

std::string FormatLogLine(uint64_t steadyMilliseconds, std::u16string_view line) {
  line = line.substr(0, line.find(u'\0'));
  char number[24];
  const auto end = std::to_chars(number, number + sizeof number, steadyMilliseconds).ptr;
  std::string out;
  out.reserve(line.size() + 32);
  out += '[';
  out.append(number, end);
  out += "] ";
  for (const char c : NarrowText(line)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  out += "\r\n";
  return out;
}

LogWriter::LogWriter()
    : worker_(StartThread({"log-writer", ThreadPriority::BelowNormal}, [this] { Run(); })) {}

LogWriter::~LogWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  worker_.join();
}

void LogWriter::SetPath(std::filesystem::path path) {
  {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
  }
  changed_.notify_one();
}

void LogWriter::Write(std::u16string line) {
  RecordCrashLogLine(line);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(line));
  }
  changed_.notify_one();
}

void LogWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (!path_.empty() && !queue_.empty()); });
    if (path_.empty()) return;   // stopping with nowhere to write: queued lines are dropped
    if (queue_.empty()) return;  // stopping, and everything is written
    const std::filesystem::path path = path_;
    std::deque<std::u16string> batch;
    batch.swap(queue_);
    lock.unlock();

    // A batch that cannot be written is lost; the lines are still in the crash reporter's ring.
    if (UniqueFd fd = OpenLogForAppend(path); fd.valid()) {
      std::string bytes;
      for (const std::u16string& line : batch)
        bytes += FormatLogLine(SteadyMillisecondsNow(), line);
      WriteAll(fd.get(), bytes);
    }

    lock.lock();
  }
}

}  // namespace crl::platform
