#include "audio/mixing/live_clip_override_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace rhv::engine {
namespace {

project::Curve Keyed(size_t keys, double value) {
  project::Curve curve(value);
  std::vector<project::CurveKey> list(keys);
  for (size_t i = 0; i < keys; ++i) {
    list[i].time = static_cast<int64_t>(i) * 10;
    list[i].value = value;
  }
  curve.keys = std::move(list);
  return curve;
}

TEST(LiveClipOverrideTableTest, EightClipsAtMostAndARepublishKeepsItsSlot) {
  LiveClipOverrideTable table;
  const project::Curve flat(0.0);
  EXPECT_FALSE(table.Publish(0, flat, flat, 0, 0));
  for (uint64_t id = 1; id <= 8; ++id)
    EXPECT_TRUE(table.Publish(id, flat, flat, 0, 0)) << id;
  EXPECT_FALSE(table.Publish(9, flat, flat, 0, 0));
  EXPECT_TRUE(table.Publish(3, project::Curve(-6.0), flat, 100, 200));
  std::array<uint64_t, LiveClipOverrideTable::kSlots> ids{};
  EXPECT_EQ(table.Ids(&ids), 8u);
  EXPECT_EQ(ids[2], 3u);

  LiveClipOverride target;
  LiveClipOverrideTable::PrepareTarget(target);
  const LiveClipOverride* found = table.Find(3, target);
  ASSERT_EQ(found, &target);
  EXPECT_EQ(found->clipId, 3u);
  EXPECT_EQ(found->fadeIn, 100);
  EXPECT_EQ(found->fadeOut, 200);
  EXPECT_DOUBLE_EQ(found->gain->constant, -6.0);
  EXPECT_EQ(table.Find(9, target), nullptr);
  EXPECT_EQ(table.Find(0, target), nullptr);

  table.Clear();
  EXPECT_EQ(table.Find(3, target), nullptr);
  EXPECT_EQ(table.Ids(nullptr), 0u);
  EXPECT_TRUE(table.Publish(9, flat, flat, 0, 0));
}

TEST(LiveClipOverrideTableTest, CurvesBeyondTheFixedStoreAreRefused) {
  struct Case {
    size_t gainKeys;
    size_t panKeys;
    bool accepted;
  };
  const Case cases[] = {{4000, 4000, true}, {4001, 0, false}, {0, 4001, false}, {1, 2, true}};
  for (const Case& c : cases) {
    LiveClipOverrideTable table;
    const project::Curve gain = Keyed(c.gainKeys, -3.0);
    const project::Curve pan = Keyed(c.panKeys, 50.0);
    EXPECT_EQ(table.Publish(5, gain, pan, 0, 0), c.accepted) << c.gainKeys << "/" << c.panKeys;
    LiveClipOverride target;
    LiveClipOverrideTable::PrepareTarget(target);
    const LiveClipOverride* found = table.Find(5, target);
    EXPECT_EQ(found != nullptr, c.accepted);
    if (found != nullptr) {
      EXPECT_EQ(found->gain->keys, gain.keys);
      EXPECT_EQ(found->pan->keys, pan.keys);
    }
  }
}

// Two kinds of publish alternate: n keys all holding n, with fades of n ticks. A reader that saw
// a mix of two publishes would find a count, a value or a fade that disagree.
TEST(LiveClipOverrideTableTest, AReaderSeesWholePublishesOnly) {
  LiveClipOverrideTable table;
  std::atomic<bool> done{false};
  const project::Curve curves[2] = {Keyed(3, 3.0), Keyed(1000, 1000.0)};
  std::thread writer([&] {
    for (int round = 0; round < 1000; ++round) {
      const project::Curve& curve = curves[round % 2];
      const auto n = static_cast<int64_t>(curve.keys.size());
      table.Publish(42, curve, curve, n, n);
    }
    done.store(true);
  });
  LiveClipOverride target;
  LiveClipOverrideTable::PrepareTarget(target);
  bool consistent = true;
  int seen = 0;
  while (!done.load()) {
    const LiveClipOverride* found = table.Find(42, target);
    if (found == nullptr) continue;
    ++seen;
    const size_t n = found->gain->keys.size();
    consistent = consistent && found->fadeIn == static_cast<int64_t>(n) &&
                 found->pan->keys.size() == n && found->gain->constant == static_cast<double>(n);
    for (const project::CurveKey& key : found->gain->keys) {
      consistent = consistent && key.value == static_cast<double>(n);
    }
  }
  writer.join();
  EXPECT_TRUE(consistent);
  EXPECT_NE(table.Find(42, target), nullptr);
  (void)seen;
}

}  // namespace
}  // namespace rhv::engine
