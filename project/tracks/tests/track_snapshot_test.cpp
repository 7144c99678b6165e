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
using testing::CheckEditsAfterWorkersLetGo;
using testing::Frames;
using testing::HandOff;
using testing::kFps25;
using testing::TrackState;
using testing::VideoClip;

// [0, 10) id 1, [10, 20) id 2, [30, 40) id 3 frames, with a centred transition on the cut at 10.
Track Document() {
  Track track(1, TrackKind::Video, u"V1");
  EXPECT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  EXPECT_TRUE(track.InsertClip(VideoClip(2, 10, 10)));
  EXPECT_TRUE(track.InsertClip(VideoClip(3, 30, 10)));
  EXPECT_TRUE(
      track.PlaceTransition(AtCut(Frames(10), 1, Frames(2), TransitionAlignment::Centered, 50)));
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
      {"MutableClipAt", [](Track& t) { t.MutableClipAt(0).timelineStart = Frames(1); }},
      {"MutableClip", [](Track& t) { t.MutableClip(2)->fadeIn = Frames(1); }},
      {"MutableClipAtTime", [](Track& t) { t.MutableClipAtTime(Frames(35))->fadeOut = Frames(1); }},
      {"InsertClip", [](Track& t) { t.InsertClip(VideoClip(4, 20, 5)); }},
      {"InsertClips",
       [](Track& t) {
         t.InsertClips({VideoClip(4, 20, 5), VideoClip(5, 50, 1)});
       }},
      {"AppendClip", [](Track& t) { t.AppendClip(VideoClip(4, 50, 5)); }},
      {"PlaceClipOverwriting",
       [](Track& t) { EXPECT_TRUE(t.PlaceClipOverwriting(VideoClip(4, 5, 30), 9, kFps25)); }},
      {"SplitClipAt", [](Track& t) { t.SplitClipAt(Frames(15), 9, kFps25); }},
      {"InsertTime", [](Track& t) { t.InsertTime(Frames(5), Frames(2), 9, kFps25); }},
      {"ShiftClipsFrom", [](Track& t) { t.ShiftClipsFrom(Frames(10), Frames(3), 0, true); }},
      {"TrimClipStart", [](Track& t) { t.TrimClipStart(3, Frames(33), kFps25); }},
      {"TrimClipEnd", [](Track& t) { t.TrimClipEnd(2, Frames(25), kFps25); }},
      {"RemoveClip", [](Track& t) { t.RemoveClip(2); }},
      {"RemoveClipsOfSource", [](Track& t) { t.RemoveClipsOfSource(100); }},
      {"SortClips",
       [](Track& t) {
         t.AppendClip(VideoClip(4, 20, 5));
         t.SortClips();
       }},
      {"RebuildClipIndex", [](Track& t) { t.RebuildClipIndex(); }},
      {"MutableTransition", [](Track& t) { t.MutableTransition(50)->duration = Frames(4); }},
      {"AddTransition",
       [](Track& t) {
         t.PlaceTransition(AtCut(Frames(20), 1, Frames(2), TransitionAlignment::EndAtCut, 51));
       }},
      {"RemoveTransition", [](Track& t) { t.RemoveTransition(50); }},
      {"RepairTransitions",
       [](Track& t) {
         t.ShiftClipsFrom(Frames(10), Frames(1), 0, true);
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
    EXPECT_TRUE(snapshot.IsValid(kFps25)) << mutator.name;
    if (mutator.name != "RebuildClipIndex") {
      EXPECT_NE(Capture(live), before) << mutator.name << " changed nothing";
    }
    EXPECT_TRUE(live.IsValid(kFps25) || mutator.name == "AppendClip" ||
                mutator.name == "MutableClipAt" || mutator.name == "DetachClips")
        << mutator.name;
  }
}

TEST(TrackSnapshotTest, ClampTransitionDurationOnAPrivateTransition) {
  Track live = Document();
  const Track snapshot = live;
  live.TrimClipEnd(1, Frames(1), kFps25);
  live.ClampTransitionDuration(*live.MutableTransition(50));
  EXPECT_EQ(live.FindTransition(50)->duration, Frames(2));
  EXPECT_EQ(snapshot.FindTransition(50)->duration, Frames(2));
  EXPECT_EQ(snapshot.FindClip(1)->timelineDuration, Frames(10));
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
        if (snapshot.ClipAtTime(Frames(15)) == nullptr ||
            snapshot.TransitionAt(Frames(10)) == nullptr) {
          ++mismatches;
        }
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    Track edited = live;
    edited.TrimClipEnd(2, Frames(11 + i % 9), kFps25);
    edited.SplitClipAt(Frames(5), 100 + static_cast<std::uint64_t>(i), kFps25);
    edited.InsertTime(Frames(2), Frames(1), 1000 + static_cast<std::uint64_t>(i), kFps25);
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
  const HandOff<Track> handOffs[] = {
      {"the track record", [](Track&) {}, [](Track& t) { t.Detach().height = 40.0f; }},
      {"a clip list shared with an older record", [](Track& t) { t.Detach().locked = true; },
       [](Track& t) { t.DetachClips().pop_back(); }},
      {"a clip shared with an older clip list",
       [](Track& t) { t.MutableClip(3)->fadeOut = Frames(1); },
       [](Track& t) { t.MutableClip(2)->fadeIn = Frames(1); }},
      {"a transition list shared with an older record", [](Track& t) { t.Detach().muted = true; },
       [](Track& t) { t.MutableTransition(50)->duration = Frames(4); }},
  };
  CheckEditsAfterWorkersLetGo(
      handOffs, Document, [](const Track& t) { return t; },
      [](const Track& t) { return Capture(t); });
}

}  // namespace
}  // namespace rhv::project
