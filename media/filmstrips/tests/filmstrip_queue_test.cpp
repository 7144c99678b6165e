#include "media/filmstrips/filmstrip_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::test_sync::Gate;
using crl::platform::test_sync::kDeadline;

project::MediaItem Item(std::uint64_t identity, std::int64_t seconds = 4) {
  project::MediaItem item;
  item.identityLow = identity;
  item.width = 40;
  item.height = 80;
  item.duration = seconds * crl::kTicksPerSecond;
  return item;
}

// A builder that writes real cache files (tile i filled with i + 1) and can be held before its
// second tile or made to fail.
struct ScriptedBuilder {
  std::atomic<int> builds{0};
  std::atomic<bool> holdAfterFirstTile{false};
  std::atomic<bool> fail{false};
  std::atomic<bool> holdUntilCancelled{false};
  Gate held;
  Gate release;
  std::atomic<bool> sawCancel{false};

  FilmstripQueue::Builder Function() {
    return [this](const project::MediaItem& item, const std::u16string& path,
                  const FilmstripTileCallback& onTile, const std::atomic<bool>* cancel,
                  std::string* error, std::int32_t tiles) {
      ++builds;
      if (fail) {
        *error = "FFmpeg decoded no picture from this file.";
        return false;
      }
      const FilmstripInfo plan = PlanFilmstrip(item, tiles);
      FilmstripFileWriter writer;
      if (!writer.Create(path, plan, item)) return false;
      for (std::int32_t i = 0; i < plan.count; ++i) {
        if (cancel->load()) {
          sawCancel = true;
          return false;
        }
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(
            static_cast<std::size_t>(plan.width * plan.height * 4),
            static_cast<std::uint8_t>(i + 1));
        writer.WriteTile(i, pixels->data(), 0x102030u);
        onTile(FilmstripTile{i, i * plan.interval, plan.width, plan.height, pixels});
        if (i == 0 && holdAfterFirstTile) {
          held.Open();
          release.Wait();
        }
        if (i == 0 && holdUntilCancelled) {
          held.Open();
          const auto deadline = std::chrono::steady_clock::now() + kDeadline;
          while (!cancel->load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
      }
      return true;
    };
  }
};

class FilmstripQueueTest : public ::testing::Test {
 protected:
  // Updates until a complete one for `id` arrives (or the deadline passes).
  std::vector<FilmstripUpdate> UntilComplete(FilmstripQueue& queue, std::uint64_t id,
                                             int completes = 1) {
    std::vector<FilmstripUpdate> all;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int seen = 0;
    while (seen < completes && std::chrono::steady_clock::now() < deadline) {
      for (FilmstripUpdate& u : queue.TakeCompleted()) {
        if (u.complete && u.id == id) ++seen;
        all.push_back(std::move(u));
      }
      if (seen < completes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return all;
  }
  static int Count(const std::vector<FilmstripUpdate>& updates, std::uint64_t id, bool complete) {
    int n = 0;
    for (const FilmstripUpdate& u : updates)
      n += u.id == id && u.complete == complete ? 1 : 0;
    return n;
  }

  crl::platform::testing::TempFolder temp_{"rhv-filmstrip-queue"};
  std::u16string folder_ = (temp_.path() / "strips").u16string();
  ScriptedBuilder builder_;
};

TEST_F(FilmstripQueueTest, BuildThenServeFromTheFile) {
  FilmstripQueue queue(folder_, 0, 128, builder_.Function());
  ASSERT_TRUE(queue.Enqueue(7, Item(1), 0, true));
  std::vector<FilmstripUpdate> first = UntilComplete(queue, 7);
  ASSERT_EQ(first.size(), 5u);  // four partial updates, then the final one
  EXPECT_FALSE(first[0].complete);
  ASSERT_EQ(first[0].tiles.size(), 1u);
  EXPECT_TRUE(first[0].info.colors.empty());
  const FilmstripUpdate& done = first.back();
  EXPECT_TRUE(done.complete);
  EXPECT_EQ(done.error, "");
  EXPECT_TRUE(done.tiles.empty());
  EXPECT_EQ(done.info.count, 4);
  EXPECT_EQ(done.info.colors.size(), 4u);
  // Again: one complete update read from the file, without building.
  ASSERT_TRUE(queue.Enqueue(7, Item(1), 0, true));
  std::vector<FilmstripUpdate> second = UntilComplete(queue, 7);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].tiles.size(), 4u);
  EXPECT_EQ(second[0].info.colors.size(), 4u);
  EXPECT_EQ(second[0].tiles[3].pixels->front(), 4);
  EXPECT_EQ(builder_.builds, 1);
  // A changed rotation no longer matches: built again under another name.
  project::MediaItem turned = Item(1);
  turned.interpretation.rotation = project::InterpretRotation::Clockwise180;
  ASSERT_TRUE(queue.Enqueue(7, turned, 0, true));
  UntilComplete(queue, 7);
  EXPECT_EQ(builder_.builds, 2);
  EXPECT_TRUE(fs::exists(fs::path(FilmstripCachePath(folder_, Item(1)))));
  EXPECT_TRUE(fs::exists(fs::path(FilmstripCachePath(folder_, turned))));
}

TEST_F(FilmstripQueueTest, DuplicatesAndOwners) {
  builder_.holdAfterFirstTile = true;
  FilmstripQueue queue(folder_, 0, 128, builder_.Function());
  ASSERT_TRUE(queue.Enqueue(1, Item(1), 10, true));
  ASSERT_TRUE(builder_.held.Wait());
  EXPECT_FALSE(queue.Enqueue(1, Item(1), 10, true));
  EXPECT_TRUE(queue.Enqueue(1, Item(2), 20, true));
  builder_.holdAfterFirstTile = false;
  builder_.release.Open();
  const std::vector<FilmstripUpdate> all = UntilComplete(queue, 1, 2);
  std::set<std::uint64_t> owners;
  for (const FilmstripUpdate& u : all) {
    if (u.complete) owners.insert(u.owner);
  }
  EXPECT_EQ(owners, (std::set<std::uint64_t>{10, 20}));
}

TEST_F(FilmstripQueueTest, CancelledBuildDeliversNothingAndLeavesNoFile) {
  builder_.holdAfterFirstTile = true;
  FilmstripQueue queue(folder_, 0, 128, builder_.Function());
  ASSERT_TRUE(queue.Enqueue(3, Item(1), 0, true));
  ASSERT_TRUE(builder_.held.Wait());
  queue.Cancel(3);
  // The same id again while the old build still runs: served afterwards, without the old tiles.
  project::MediaItem other = Item(2, 2);
  ASSERT_TRUE(queue.Enqueue(3, other, 0, true));
  builder_.holdAfterFirstTile = false;
  builder_.release.Open();
  const std::vector<FilmstripUpdate> all = UntilComplete(queue, 3);
  EXPECT_TRUE(builder_.sawCancel);
  EXPECT_FALSE(fs::exists(fs::path(FilmstripCachePath(folder_, Item(1)))));
  ASSERT_FALSE(all.empty());
  for (const FilmstripUpdate& u : all)
    EXPECT_EQ(u.info.count, 2) << "an update of the cancelled build";
  EXPECT_EQ(Count(all, 3, false), 2);
  EXPECT_EQ(Count(all, 3, true), 1);
}

TEST_F(FilmstripQueueTest, CancelAllForgetsEverything) {
  builder_.holdAfterFirstTile = true;
  FilmstripQueue queue(folder_, 0, 128, builder_.Function());
  ASSERT_TRUE(queue.Enqueue(1, Item(1), 0, true));
  ASSERT_TRUE(builder_.held.Wait());
  ASSERT_TRUE(queue.Enqueue(2, Item(2), 0, true));
  queue.CancelAll();
  EXPECT_TRUE(queue.TakeCompleted().empty());  // the first tile's update went too
  builder_.holdAfterFirstTile = false;
  builder_.release.Open();
  ASSERT_TRUE(queue.Enqueue(9, Item(9), 0, true));
  const std::vector<FilmstripUpdate> all = UntilComplete(queue, 9);
  for (const FilmstripUpdate& u : all)
    EXPECT_EQ(u.id, 9u);
  EXPECT_EQ(builder_.builds, 2);  // request 2 never ran
}

TEST_F(FilmstripQueueTest, FailedBuildReportsThePlan) {
  builder_.fail = true;
  FilmstripQueue queue(folder_, 0, 3, builder_.Function());
  ASSERT_TRUE(queue.Enqueue(5, Item(1, 10), 0, true));
  const std::vector<FilmstripUpdate> all = UntilComplete(queue, 5);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].complete);
  EXPECT_EQ(all[0].error, "FFmpeg decoded no picture from this file.");
  EXPECT_EQ(all[0].info.count, 3);
  EXPECT_EQ(all[0].info.width, 40);
}

TEST_F(FilmstripQueueTest, BuilderThatThrowsCountsAsAFailedBuild) {
  FilmstripQueue queue(folder_, 0, 3,
                       [](auto&&...) -> bool { throw std::runtime_error("out of memory"); });
  ASSERT_TRUE(queue.Enqueue(5, Item(1, 10), 0, true));
  const std::vector<FilmstripUpdate> all = UntilComplete(queue, 5);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].error, "out of memory");
}

TEST_F(FilmstripQueueTest, FrontInsertionIsServedNext) {
  builder_.holdAfterFirstTile = true;
  FilmstripQueue queue(folder_, 0, 128, builder_.Function());
  ASSERT_TRUE(queue.Enqueue(1, Item(1, 1), 0, true));
  ASSERT_TRUE(builder_.held.Wait());
  ASSERT_TRUE(queue.Enqueue(2, Item(2, 1), 0, true));
  ASSERT_TRUE(queue.Enqueue(3, Item(3, 1), 0, false));
  builder_.holdAfterFirstTile = false;
  builder_.release.Open();
  std::vector<std::uint64_t> order;
  for (const FilmstripUpdate& u : UntilComplete(queue, 2)) {
    if (u.complete) order.push_back(u.id);
  }
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 3, 2}));
}

TEST_F(FilmstripQueueTest, IdleTrimKeepsTheFolderInItsBudget) {
  fs::create_directories(fs::path(folder_));
  for (int i = 0; i < 4; ++i) {
    std::ofstream(fs::path(folder_) / ("old" + std::to_string(i) + ".fstrip"))
        << std::string(1000, 'x');
  }
  std::ofstream(fs::path(folder_) / "other.txt") << std::string(5000, 'x');
  FilmstripQueue queue(folder_, 2500, 128, builder_.Function());
  queue.RequestTrim();
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  auto stripFiles = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(folder_)))
      n += entry.path().extension() == ".fstrip";
    return n;
  };
  while (stripFiles() > 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(stripFiles(), 2);
  EXPECT_TRUE(fs::exists(fs::path(folder_) / "other.txt"));
}

TEST_F(FilmstripQueueTest, DestroyingDuringABuildCancelsIt) {
  builder_.holdUntilCancelled = true;
  {
    FilmstripQueue queue(folder_, 0, 128, builder_.Function());
    ASSERT_TRUE(queue.Enqueue(1, Item(1), 0, true));
    ASSERT_TRUE(builder_.held.Wait());
  }
  EXPECT_TRUE(builder_.sawCancel);
}

}  // namespace
}  // namespace rhv::media
