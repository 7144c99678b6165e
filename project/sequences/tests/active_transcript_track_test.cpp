#include <gtest/gtest.h>

#include <functional>

#include "project/sequences/sequence.h"
#include "project/sequences/tests/sequence_fixture.h"

namespace rhv::project {
namespace {

using testing::FrameClip;
using testing::kFrame;
using testing::MakeSequence;

// The fixture plus a second transcript track T2 (id 5) with clip 21 over frames [0, 4).
Sequence MakeTwoTranscripts() {
  Sequence sequence = MakeSequence();
  sequence.AddTranscriptTrack(5, u"T2").InsertClip(FrameClip(21, ClipKind::Transcript, 0, 4));
  sequence.Detach().captions.enabled = true;
  return sequence;
}

void Disable(Sequence& sequence, std::uint64_t trackId) {
  sequence.MutableTrack(trackId)->Detach().enabled = false;
}

TEST(ActiveTranscriptTrackTest, ChoosesTheTrack) {
  const struct {
    const char* name;
    std::function<void(Sequence&)> setUp;
    std::uint64_t expected;  // 0: none
  } cases[] = {
      {"first enabled", [](Sequence&) {}, 3},
      {"first is off", [](Sequence& s) { Disable(s, 3); }, 5},
      {"all off",
       [](Sequence& s) {
         Disable(s, 3);
         Disable(s, 5);
       },
       0},
      {"chosen", [](Sequence& s) { s.Detach().captions.sourceTrack = 5; }, 5},
      {"chosen but off: no fall-back",
       [](Sequence& s) {
         s.Detach().captions.sourceTrack = 5;
         Disable(s, 5);
       },
       0},
      {"chosen id names a video track", [](Sequence& s) { s.Detach().captions.sourceTrack = 1; },
       3},
      {"chosen id names nothing", [](Sequence& s) { s.Detach().captions.sourceTrack = 77; }, 3},
      {"captions off do not matter", [](Sequence& s) { s.Detach().captions.enabled = false; }, 3},
  };
  for (const auto& c : cases) {
    Sequence sequence = MakeTwoTranscripts();
    c.setUp(sequence);
    const Track* track = FindActiveTranscriptTrack(sequence);
    EXPECT_EQ(track ? (*track)->id : 0, c.expected) << c.name;
  }
}

TEST(ActiveTranscriptTrackTest, TranscriptClipAt) {
  const struct {
    const char* name;
    std::function<void(Sequence&)> setUp;
    std::int64_t tick;
    std::uint64_t expected;  // 0: none
  } cases[] = {
      {"under the tick", [](Sequence&) {}, 5 * kFrame, 20},
      {"past the clip", [](Sequence&) {}, 8 * kFrame, 0},
      {"captions off", [](Sequence& s) { s.Detach().captions.enabled = false; }, 0, 0},
      {"chosen track", [](Sequence& s) { s.Detach().captions.sourceTrack = 5; }, kFrame, 21},
      {"chosen track has nothing there", [](Sequence& s) { s.Detach().captions.sourceTrack = 5; },
       5 * kFrame, 0},
      {"clip switched off", [](Sequence& s) { s.MutableClip(20)->enabled = false; }, kFrame, 0},
      {"no transcript track enabled",
       [](Sequence& s) {
         Disable(s, 3);
         Disable(s, 5);
       },
       kFrame, 0},
  };
  for (const auto& c : cases) {
    Sequence sequence = MakeTwoTranscripts();
    c.setUp(sequence);
    const Clip* clip = FindTranscriptClipAt(sequence, c.tick);
    EXPECT_EQ(clip ? clip->id : 0, c.expected) << c.name;
  }
}

TEST(ActiveTranscriptTrackTest, OnlyTranscriptClipsCount) {
  // A picture clip that found its way onto the transcript track is not a transcript.
  Sequence sequence = MakeTwoTranscripts();
  sequence.MutableClip(20)->kind = ClipKind::Title;
  EXPECT_EQ(FindTranscriptClipAt(sequence, kFrame), nullptr);
}

}  // namespace
}  // namespace rhv::project
