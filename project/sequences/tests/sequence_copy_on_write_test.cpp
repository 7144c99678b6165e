#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "project/sequences/sequence.h"
#include "project/sequences/tests/sequence_fixture.h"
#include "project/testing/threads/dropping_reader.h"

namespace rhv::project {
namespace {

using testing::CheckEditsAfterWorkersLetGo;
using testing::Describe;
using testing::FrameClip;
using testing::HandOff;
using testing::kFrame;
using testing::MakeGroup;
using testing::MakeMarker;
using testing::MakeSequence;

struct Mutation {
  const char* name;
  std::function<void(Sequence&)> apply;
  bool changesState;  // Detach alone changes nothing that can be seen
};

const std::vector<Mutation>& Mutations() {
  static const std::vector<Mutation> mutations = {
      {"Detach alone", [](Sequence& s) { s.Detach(); }, false},
      {"Detach", [](Sequence& s) { s.Detach().selection.push_back(10); }, true},
      {"MutableMarkers", [](Sequence& s) { s.MutableMarkers().push_back(MakeMarker(70, 0)); },
       true},
      {"MutableTranscriptGroups",
       [](Sequence& s) { s.MutableTranscriptGroups().push_back(MakeGroup(71, u"")); }, true},
      {"AddVideoTrack", [](Sequence& s) { s.AddVideoTrack(72, u"V3"); }, true},
      {"AddTranscriptTrack", [](Sequence& s) { s.AddTranscriptTrack(73, u"T2"); }, true},
      {"AddAudioTrack", [](Sequence& s) { s.AddAudioTrack(74, u"A2"); }, true},
      {"MutableTracks", [](Sequence& s) { s.MutableTracks()[1]->Detach().muted = true; }, true},
      {"MutableTracksOfKind",
       [](Sequence& s) { s.MutableTracksOfKind(TrackKind::Video).pop_back(); }, true},
      {"MutableTrack",
       [](Sequence& s) { s.MutableTrack(4)->InsertClip(FrameClip(75, ClipKind::Audio, 10, 1)); },
       true},
      {"MutableClip", [](Sequence& s) { s.MutableClip(11)->timelineStart += kFrame; }, true},
      {"MutableTrackOfClip", [](Sequence& s) { s.MutableTrackOfClip(20)->RemoveClip(20); }, true},
      {"PruneClipGroups",
       [](Sequence& s) {
         s.MutableTrack(2)->RemoveClip(12);
         s.PruneClipGroups();
       },
       true},
      {"SetPlayhead", [](Sequence& s) { s.SetPlayhead(3 * kFrame + 1); }, true},
  };
  return mutations;
}

TEST(SequenceCopyOnWriteTest, SnapshotsNeverChange) {
  for (const Mutation& mutation : Mutations()) {
    Sequence sequence = MakeSequence();
    const Sequence snapshot = sequence;
    const std::string before = Describe(snapshot);
    mutation.apply(sequence);
    EXPECT_EQ(Describe(snapshot), before) << mutation.name;
    EXPECT_EQ(Describe(sequence) != before, mutation.changesState) << mutation.name;
    EXPECT_TRUE(snapshot.Validate()) << mutation.name;
    EXPECT_TRUE(sequence.Validate()) << mutation.name;
  }
}

TEST(SequenceCopyOnWriteTest, MutatorsOnAPrivateSequenceDoNotCopyIt) {
  for (const Mutation& mutation : Mutations()) {
    Sequence sequence = MakeSequence();
    const Sequence::Data* record = &*sequence;
    mutation.apply(sequence);
    EXPECT_EQ(&*sequence, record) << mutation.name;
  }
}

// Render and analysis workers read a snapshot while the UI thread keeps editing; the snapshot
// must read the same throughout, and nothing may race.
TEST(SequenceCopyOnWriteTest, WorkersReadASnapshotWhileTheOriginalIsEdited) {
  Sequence sequence = MakeSequence();
  const Sequence snapshot = sequence;
  const std::string expected = Describe(snapshot);
  constexpr int kWorkers = 3;
  constexpr int kReads = 200;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&snapshot, &expected, &mismatches] {
      for (int i = 0; i < kReads; ++i) {
        const Sequence mine = snapshot;  // a worker takes its own handle
        const bool same = Describe(mine) == expected && mine.Duration() == 6 * kFrame &&
                          mine.ContentEnd() == 8 * kFrame && mine.Validate() &&
                          mine.ClipsGroupedWith(10).size() == 2 && mine.FindClip(12) != nullptr;
        if (!same) ++mismatches;
      }
    });
  }
  // Each edit starts from handles the workers are copying and reading at that moment.
  for (int i = 0; i < kReads; ++i) {
    for (const Mutation& mutation : Mutations()) {
      Sequence edited = snapshot;
      mutation.apply(edited);
      sequence = edited;
    }
  }
  for (std::thread& worker : workers)
    worker.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(Describe(snapshot), expected);
}

// A worker reads its handle and lets go of it while the owner goes on editing; the owner's next
// edit, finding itself the only holder of what the worker read, writes it in place, and must do
// so after the worker's reads whichever level the worker held last.
TEST(SequenceCopyOnWriteTest, EditsAfterAWorkerLetGoOfItsHandleComeAfterItsReads) {
  const HandOff<Sequence> handOffs[] = {
      {"the sequence record", [](Sequence&) {},
       [](Sequence& s) { s.Detach().playhead = 3 * kFrame; }},
      {"a marker list shared with an older record",
       [](Sequence& s) { s.Detach().playhead = kFrame; },
       [](Sequence& s) { s.MutableMarkers()[0].time = 2 * kFrame; }},
      {"a track shared with an older record", [](Sequence& s) { s.AddVideoTrack(80, u"V3"); },
       [](Sequence& s) { s.MutableTrack(4)->Detach().muted = true; }},
  };
  const auto withMarker = [] {
    Sequence sequence = MakeSequence();
    sequence.MutableMarkers().push_back(MakeMarker(70, 0));
    return sequence;
  };
  CheckEditsAfterWorkersLetGo(
      handOffs, withMarker, [](const Sequence& s) { return s; },
      [](const Sequence& s) { return Describe(s); });
}

}  // namespace
}  // namespace rhv::project
