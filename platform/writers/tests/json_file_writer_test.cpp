#include "platform/writers/json_file_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/json_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;
using test_sync::Gate;

// Stands in for the file system: records each write, and holds the first one until released,
// so that tests can fill the queue while the worker is busy.
class RecordingWrites {
 public:
  JsonFileWriter::WriteFunction Function() {
    return [this](const fs::path& path, const Json& document) {
      {
        std::lock_guard lock(mutex_);
        writes_.emplace_back(path, document.Dump());
        started_ = true;
      }
      changed_.notify_all();
      if (holdFirst_) {
        holdFirst_ = false;  // only the worker thread reads or writes it
        release_.Wait();
      }
      return path.filename() != "fails.json";
    };
  }
  bool WaitUntilBusy() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, test_sync::kDeadline, [this] { return started_; });
  }
  void Release() { release_.Open(); }
  std::vector<std::pair<fs::path, std::string>> Writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<fs::path, std::string>> writes_;
  bool started_ = false;
  bool holdFirst_ = true;
  Gate release_;
};

Json Number(int value) {
  return Json(value);
}

TEST(JsonFileWriterTest, BurstForOneFileWhileBusyCostsOneWrite) {
  RecordingWrites writes;
  JsonFileWriter writer(writes.Function());
  ASSERT_TRUE(writer.Enqueue("/data/other.json", Number(0)));
  ASSERT_TRUE(writes.WaitUntilBusy());

  EXPECT_TRUE(writer.Enqueue("/data/settings.json", Number(1)));
  EXPECT_TRUE(writer.Enqueue("/data/state.json", Number(2)));
  EXPECT_TRUE(writer.Enqueue("/data/settings.json", Number(3)));
  EXPECT_TRUE(writer.Enqueue("/data//settings.json", Number(4)));  // same file, same place
  writes.Release();
  writer.WaitIdle();

  const auto recorded = writes.Writes();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[1].first, fs::path("/data/settings.json"));
  EXPECT_EQ(recorded[1].second, "4");
  EXPECT_EQ(recorded[2].first, fs::path("/data/state.json"));

  const auto results = writer.TakeResults();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].path, fs::path("/data/other.json"));
  EXPECT_TRUE(results[1].ok);
  EXPECT_TRUE(writer.TakeResults().empty());
}

TEST(JsonFileWriterTest, PathsDifferingInCaseOrBackslashAreDifferentFiles) {
  RecordingWrites writes;
  JsonFileWriter writer(writes.Function());
  ASSERT_TRUE(writer.Enqueue("/busy.json", Number(0)));
  ASSERT_TRUE(writes.WaitUntilBusy());

  EXPECT_TRUE(writer.Enqueue("/a/b.json", Number(1)));
  EXPECT_TRUE(writer.Enqueue("/A/b.json", Number(2)));
  EXPECT_TRUE(writer.Enqueue("/a\\b.json", Number(3)));
  writes.Release();
  writer.WaitIdle();
  EXPECT_EQ(writes.Writes().size(), 4u);
}

TEST(JsonFileWriterTest, FullQueueRefusesNewFilesButMergesQueuedOnes) {
  RecordingWrites writes;
  JsonFileWriter writer(writes.Function());
  ASSERT_TRUE(writer.Enqueue("/busy.json", Number(-1)));
  ASSERT_TRUE(writes.WaitUntilBusy());

  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(writer.Enqueue("/queued/" + std::to_string(i) + ".json", Number(i)));
  }
  EXPECT_FALSE(writer.Enqueue("/queued/new.json", Number(1000)));
  EXPECT_TRUE(writer.Enqueue("/queued/7.json", Number(700)));
  writes.Release();
  writer.WaitIdle();

  const auto recorded = writes.Writes();
  ASSERT_EQ(recorded.size(), 257u);
  EXPECT_EQ(recorded[8].first, fs::path("/queued/7.json"));
  EXPECT_EQ(recorded[8].second, "700");
  for (const auto& [path, text] : recorded)
    EXPECT_NE(path, fs::path("/queued/new.json"));
}

TEST(JsonFileWriterTest, EmptyPathIsRefused) {
  JsonFileWriter writer;
  EXPECT_FALSE(writer.Enqueue("", Number(1)));
  writer.WaitIdle();
  EXPECT_TRUE(writer.TakeResults().empty());
}

TEST(JsonFileWriterTest, WritesFilesAndReportsFailures) {
  testing::TempFolder folder;
  JsonFileWriter writer;
  Json document = Json::MakeObject();
  document.Set("version", Number(2));
  EXPECT_TRUE(writer.Enqueue(folder / "settings.json", document));
  EXPECT_TRUE(writer.Enqueue(folder / "missing-folder" / "state.json", document));
  writer.WaitIdle();

  Json read;
  ASSERT_TRUE(ParseJsonFile(folder / "settings.json", &read));
  EXPECT_EQ(read, document);

  const auto results = writer.TakeResults();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_FALSE(results[1].ok);
}

TEST(JsonFileWriterTest, DestructorWritesEverythingQueued) {
  testing::TempFolder folder;
  {
    JsonFileWriter writer;
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(writer.Enqueue(folder / ("file" + std::to_string(i) + ".json"), Number(i)));
    }
  }
  for (int i = 0; i < 10; ++i) {
    Json read;
    ASSERT_TRUE(ParseJsonFile(folder / ("file" + std::to_string(i) + ".json"), &read)) << i;
    EXPECT_EQ(read, Number(i));
  }
}

TEST(JsonFileWriterTest, ManyThreadsEnqueueAndWait) {
  RecordingWrites writes;
  JsonFileWriter writer(writes.Function());
  writes.Release();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&writer, t] {
      for (int i = 0; i < 20; ++i) {
        writer.Enqueue("/t" + std::to_string(t) + "/" + std::to_string(i % 5) + ".json", Number(i));
      }
      writer.WaitIdle();
    });
  }
  for (auto& thread : threads)
    thread.join();
  writer.WaitIdle();
  const auto results = writer.TakeResults();
  EXPECT_EQ(results.size(), writes.Writes().size());
  EXPECT_GE(results.size(), 20u);  // every one of the 20 files was written at least once
}

TEST(JsonFileWriterTest, WorkerRunsBelowTheOwner) {
  const int ownerNice = test_sync::CallingThreadNice();
  int workerNice = ownerNice;
  JsonFileWriter writer([&workerNice](const fs::path&, const Json&) {
    workerNice = test_sync::CallingThreadNice();
    return true;
  });
  ASSERT_TRUE(writer.Enqueue("/probe.json", Number(0)));
  writer.WaitIdle();  // orders the worker's write of workerNice before this read
  EXPECT_TRUE(test_sync::RunsBelow(workerNice, ownerNice));
}

}  // namespace
}  // namespace crl::platform
