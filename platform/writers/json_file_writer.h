#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/json/json.h"

namespace crl::platform {

struct JsonFileWriteResult {
  std::filesystem::path path;
  bool ok = false;
};

// Writes JSON documents to their files on one background thread, in queue order. A document
// queued for a file that is still waiting replaces the waiting one, so a burst of saves of the
// same file costs one write. Outcomes are collected for the owner to report later.
class JsonFileWriter {
 public:
  static constexpr std::size_t kMaxQueued = 256;

  // Writes one file; the default is WriteJsonFile with an indent of 2.
  using WriteFunction =
      std::function<bool(const std::filesystem::path& path, const Json& document)>;

  JsonFileWriter();
  // Tests stand in for the file system here.
  explicit JsonFileWriter(WriteFunction write);
  // Writes every document still queued before returning.
  ~JsonFileWriter();

  JsonFileWriter(const JsonFileWriter&) = delete;
  JsonFileWriter& operator=(const JsonFileWriter&) = delete;

  // False, with the document dropped, for an empty path, while stopping, or when the queue is
  // full and holds nothing for this path. Paths compare as the file system names them: runs of
  // '/' count as one, letter case matters.
  bool Enqueue(std::filesystem::path path, Json document);

  // Returns once the queue is empty and no write is in progress.
  void WaitIdle();

  // The outcomes since the last call, in the order the writes finished.
  std::vector<JsonFileWriteResult> TakeResults();

 private:
  struct Entry {
    std::filesystem::path path;
    Json document;
  };

  void Run();

  const WriteFunction write_;
  std::mutex mutex_;
  std::condition_variable work_;  // new work, or stopping
  std::condition_variable idle_;  // a write finished
  std::deque<Entry> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::vector<JsonFileWriteResult> results_;
  std::thread worker_;  // started last, once everything it reads exists
};

}  // namespace crl::platform
