#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "project/testing/threads/dropping_reader.h"
#include "project/tracks/tests/track_test_support.h"
#include "project/tracks/track.h"

namespace rhv::project {
namespace {

using testing::AtCut;
using testing::Capture;
using testing::DroppingReader;
using testing::F;
using testing::kRate;
using testing::TrackState;
using testing::VideoClip;

// [0, 10) id 1, [10, 20) id 2, [30, 40) id 3 frames, with a centred transition on the cut at 10.
Track Document() {
  Track track(1, TrackKind::Video, u"V1");
  EXPECT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  EXPECT_TRUE(track.InsertClip(VideoClip(2, 10, 10)));
  EXPECT_TRUE(track.InsertClip(VideoClip(3, 30, 10)));
  EXPECT_TRUE(track.PlaceTransition(AtCut(F(10), 1, F(2), TransitionAlignment::Centered, 50)));
  return track;
}

struct Mutator {
  std::string name;
  std::function<void(Track&)> apply;
};

std::vector<Mutator> Mutators() {
  return {
      {"Detach", [](Track& t) { t.Detach().locked = true; }},
      {"DetachClips", [](Track& t) { t.DetachClips().pop_back(); }},
      {"DetachTransitions", [](Track& t) { t.DetachTransitions().clear(); }},
      {"MutableClipAt", [](Track& t) { t.MutableClipAt(0).timelineStart = F(1); }},
      {"MutableClip", [](Track& t) { t.MutableClip(2)->fadeIn = F(1); }},
      {"MutableClipAtTime", [](Track& t) { t.MutableClipAtTime(F(35))->fadeOut = F(1); }},
      {"InsertClip", [](Track& t) { t.InsertClip(VideoClip(4, 20, 5)); }},
      {"InsertClips",
       [](Track& t) {
         t.InsertClips({VideoClip(4, 20, 5), VideoClip(5, 50, 1)});
       }},
      {"AppendClip", [](Track& t) { t.AppendClip(VideoClip(4, 50, 5)); }},
      {"PlaceClipOverwriting",
       [](Track& t) { t.PlaceClipOverwriting(VideoClip(4, 5, 30), 9, kRate); }},
      {"SplitClipAt", [](Track& t) { t.SplitClipAt(F(15), 9, kRate); }},
      {"InsertTime", [](Track& t) { t.InsertTime(F(5), F(2), 9, kRate); }},
      {"ShiftClipsFrom", [](Track& t) { t.ShiftClipsFrom(F(10), F(3), 0, true); }},
      {"TrimClipStart", [](Track& t) { t.TrimClipStart(3, F(33), kRate); }},
      {"TrimClipEnd", [](Track& t) { t.TrimClipEnd(2, F(25), kRate); }},
      {"RemoveClip", [](Track& t) { t.RemoveClip(2); }},
      {"RemoveClipsOfSource", [](Track& t) { t.RemoveClipsOfSource(100); }},
      {"SortClips",
       [](Track& t) {
         t.AppendClip(VideoClip(4, 20, 5));
         t.SortClips();
       }},
      {"RebuildClipIndex", [](Track& t) { t.RebuildClipIndex(); }},
      {"MutableTransition", [](Track& t) { t.MutableTransition(50)->duration = F(4); }},
      {"AddTransition",
       [](Track& t) { t.PlaceTransition(AtCut(F(20), 1, F(2), TransitionAlignment::EndAtCut, 51)); }},
      {"RemoveTransition", [](Track& t) { t.RemoveTransition(50); }},
      {"RepairTransitions",
       [](Track& t) {
         t.ShiftClipsFrom(F(10), F(1), 0, true);
         t.RepairTransitions();
       }},
  };
}

// A handle copy taken before any change still shows exactly what it showed, and the edited
// track is still consistent.
TEST(TrackSnapshotTest, EveryMutatorLeavesEarlierCopiesAlone) {
  for (const Mutator& mutator : Mutators()) {
    Track live = Document();
    const Track snapshot = live;
    const TrackState before = Capture(snapshot);
    mutator.apply(live);
    EXPECT_EQ(Capture(snapshot), before) << mutator.name;
    EXPECT_TRUE(snapshot.IsValid(kRate)) << mutator.name;
    if (mutator.name != "RebuildClipIndex") {
      EXPECT_NE(Capture(live), before) << mutator.name << " changed nothing";
    }
    EXPECT_TRUE(live.IsValid(kRate) || mutator.name == "AppendClip" ||
                mutator.name == "MutableClipAt" || mutator.name == "DetachClips")
        << mutator.name;
  }
}

TEST(TrackSnapshotTest, ClampTransitionDurationOnAPrivateTransition) {
  Track live = Document();
  const Track snapshot = live;
  live.TrimClipEnd(1, F(1), kRate);
  live.ClampTransitionDuration(*live.MutableTransition(50));
  EXPECT_EQ(live.FindTransition(50)->duration, F(2));
  EXPECT_EQ(snapshot.FindTransition(50)->duration, F(2));
  EXPECT_EQ(snapshot.FindClip(1)->timelineDuration, F(10));
}

// Render workers read a snapshot while the UI thread keeps editing the live track.
TEST(TrackSnapshotTest, WorkersReadASnapshotWhileTheTrackIsEdited) {
  Track live = Document();
  const Track snapshot = live;
  const TrackState expected = Capture(snapshot);
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&] {
      // At least a few passes, then until the editor has finished.
      for (int pass = 0; pass < 20 || !done.load(); ++pass) {
        if (!(Capture(snapshot) == expected)) ++mismatches;
        if (snapshot.ClipAtTime(F(15)) == nullptr || snapshot.TransitionAt(F(10)) == nullptr) {
          ++mismatches;
        }
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    Track edited = live;
    edited.TrimClipEnd(2, F(11 + i % 9), kRate);
    edited.SplitClipAt(F(5), 100 + static_cast<std::uint64_t>(i), kRate);
    edited.InsertTime(F(2), F(1), 1000 + static_cast<std::uint64_t>(i), kRate);
    edited.RepairTransitions();
    if (i % 2 == 0) live = edited;
  }
  done = true;
  for (std::thread& worker : workers)
    worker.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(Capture(snapshot), expected);
}

// A worker reads its copy of the track and lets go of it while the owner goes on editing; the
// owner's next edit, finding itself the only holder of what the worker read, writes it in place,
// and must do so after the worker's reads whichever level the worker held last.
TEST(TrackSnapshotTest, EditsAfterAWorkerLetGoOfItsCopyComeAfterItsReads) {
  struct Case {
    const char* name;
    // Makes the live track part from the worker's copy first, so that the worker holds the
    // last handle of the older record or list.
    std::function<void(Track&)> part;
    std::function<void(Track&)> edit;
  };
  const Case cases[] = {
      {"the track record", [](Track&) {}, [](Track& t) { t.Detach().height = 40.0f; }},
      {"a clip list shared with an older record", [](Track& t) { t.Detach().locked = true; },
       [](Track& t) { t.DetachClips().pop_back(); }},
      {"a clip shared with an older clip list", [](Track& t) { t.MutableClip(3)->fadeOut = F(1); },
       [](Track& t) { t.MutableClip(2)->fadeIn = F(1); }},
      {"a transition list shared with an older record", [](Track& t) { t.Detach().muted = true; },
       [](Track& t) { t.MutableTransition(50)->duration = F(4); }},
  };
  for (const Case& c : cases) {
    Track live = Document();
    Track copy = live;
    c.part(live);
    const TrackState expected = Capture(copy);
    DroppingReader<Track, TrackState> worker(std::move(copy),
                                             [](const Track& t) { return Capture(t); });
    ASSERT_TRUE(worker.WaitUntilDropped()) << c.name;
    c.edit(live);
    EXPECT_EQ(worker.Read(), expected) << c.name;
    EXPECT_NE(Capture(live), expected) << c.name;
  }
}

}  // namespace
}  // namespace rhv::project
