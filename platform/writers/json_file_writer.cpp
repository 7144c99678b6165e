#include "platform/writers/json_file_writer.h"

#include <utility>

#include "platform/json/json_file.h"
#include "platform/threads/thread_start.h"

namespace crl::platform {

JsonFileWriter::JsonFileWriter()
    : JsonFileWriter([](const std::filesystem::path& path, const Json& document) {
        return WriteJsonFile(path, document, 2);
      }) {}

JsonFileWriter::JsonFileWriter(WriteFunction write)
    : write_(std::move(write)),
      worker_(StartThread({"json-writer", ThreadPriority::BelowNormal}, [this] { Run(); })) {}

JsonFileWriter::~JsonFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  worker_.join();
}

bool JsonFileWriter::Enqueue(std::filesystem::path path, Json document) {
  if (path.empty()) return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    bool merged = false;
    for (Entry& entry : queue_) {
      if (entry.path == path) {
        // The entry keeps its place: only the newest content of a file is worth writing.
        entry.document = std::move(document);
        merged = true;
        break;
      }
    }
    if (!merged) {
      if (queue_.size() >= kMaxQueued) return false;
      queue_.push_back(Entry{std::move(path), std::move(document)});
    }
  }
  work_.notify_one();
  return true;
}

void JsonFileWriter::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<JsonFileWriteResult> JsonFileWriter::TakeResults() {
  std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

void JsonFileWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything queued is written
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();

    const bool ok = write_(entry.path, entry.document);

    lock.lock();
    results_.push_back(JsonFileWriteResult{std::move(entry.path), ok});
    busy_ = false;
    idle_.notify_all();
  }
}

}  // namespace crl::platform
