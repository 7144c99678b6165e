#include "project/commands/trim/roll_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;

// V1: the fixture's clip 0-100 (frames 0-100 of its file) and `b` 100-150 (frames 200-250 of
// the interview). A1, sync-locked: `outSound` 0-100 linked to the fixture's clip and `inSound`
// 100-150 linked to `b`. V2: `v2a` 0-60 and `v2b` 60-100.
struct RollProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t outSound = 0;
  std::uint64_t inSound = 0;
  std::uint64_t v2 = 0;

  RollProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 50, avMediaId, 200);
    outSound = Place(audioTrackId, ClipKind::Audio, 0, 100, avMediaId);
    inSound = Place(audioTrackId, ClipKind::Audio, 100, 50, avMediaId, 200);
    Modify(clipId, [](Clip& clip) { clip.linkGroupId = 900; });
    Modify(outSound, [](Clip& clip) { clip.linkGroupId = 900; });
    Modify(b, [](Clip& clip) { clip.linkGroupId = 901; });
    Modify(inSound, [](Clip& clip) { clip.linkGroupId = 901; });
    project.AdoptId(901);
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Video, 0, 60, avMediaId, 300);
    Place(v2, ClipKind::Video, 60, 40, avMediaId, 400);
  }

  // Takes the audio partners off the cut by one frame: the incoming sound starts a frame late.
  void MisalignSound() {
    Modify(inSound, [](Clip& clip) {
      clip.timelineStart += kFrame;
      clip.timelineDuration -= kFrame;
      clip.sourceIn += kFrame;
    });
  }
};

struct CheckCase {
  std::string name;
  std::function<void(RollProject&)> setup;
  bool namedTrack = true;  // V1 named, else every targeted track
  std::int64_t cut = 0;
  std::int64_t newCut = 0;
  RollRefusal refusal = RollRefusal::None;
  bool refusalOnAudio = false;  // the refusal names A1, else V1 or no track
};

const auto kNoSetup = [](RollProject&) {};

// Every clip of the cut half a frame later: the cut and the clips' ends lie between frames.
const auto kOffGrid = [](RollProject& d) {
  for (std::uint64_t id : {d.clipId, d.b, d.outSound, d.inSound})
    d.Modify(id, [](Clip& clip) { clip.timelineStart += kFrame / 2; });
};

TEST(RollEditTest, CheckAnswersEachRefusal) {
  const CheckCase cases[] = {
      {"a roll later within both sources", kNoSetup, true, Frames(100), Frames(110)},
      // Only the command's trim keeps a clip at least a frame long; the check proves sources.
      {"an off-grid incoming clip left half a frame long", kOffGrid, true, Frames(100) + kFrame / 2,
       Frames(150)},
      {"a new cut that snaps to the present cut", kNoSetup, true, Frames(100),
       Frames(100) + kFrame / 3, RollRefusal::InvalidTarget},
      {"a new cut that snaps below zero", kNoSetup, true, Frames(100), -kFrame / 2 - 1,
       RollRefusal::InvalidTarget},
      {"a time where the named track has no cut", kNoSetup, true, Frames(60), Frames(70),
       RollRefusal::NoRollingCut},
      {"a clip's end with empty space after it", kNoSetup, false, Frames(150), Frames(140),
       RollRefusal::NoRollingCut},
      {"a locked track named by id",
       [](RollProject& d) { d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; }); },
       true, Frames(100), Frames(110), RollRefusal::TrackLocked},
      {"a locked targeted track is passed over",
       [](RollProject& d) {
         d.SetTrack(d.videoTrackId, [](Track::Data& t) {
           t.locked = true;
           t.syncLocked = false;
         });
       },
       false, Frames(100), Frames(110)},
      {"an outgoing clip at the end of its file",
       [](RollProject& d) {
         d.Modify(d.clipId, [](Clip& clip) {
           clip.sourceIn = Frames(900);
           clip.sourceOut = Frames(1000);
         });
       },
       true, Frames(100), Frames(101), RollRefusal::OutgoingHandleExhausted},
      {"an incoming clip at the start of its file",
       [](RollProject& d) {
         d.Modify(d.b, [](Clip& clip) {
           clip.sourceIn = 0;
           clip.sourceOut = Frames(50);
         });
       },
       true, Frames(100), Frames(99), RollRefusal::IncomingHandleExhausted},
      {"linked sound on a locked track",
       [](RollProject& d) { d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; }); },
       true, Frames(100), Frames(110), RollRefusal::LinkedTrackLocked, true},
      {"linked sound one frame off the cut", [](RollProject& d) { d.MisalignSound(); }, true,
       Frames(100), Frames(110), RollRefusal::LinkedCutMisaligned, true},
      {"linked sound off the cut on a track that is not sync-locked",
       [](RollProject& d) {
         d.MisalignSound();
         d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.syncLocked = false; });
       },
       true, Frames(100), Frames(110)},
      {"linked outgoing sound at the end of its file",
       [](RollProject& d) {
         d.Modify(d.outSound, [](Clip& clip) {
           clip.sourceIn = Frames(900);
           clip.sourceOut = Frames(1000);
         });
       },
       true, Frames(100), Frames(101), RollRefusal::LinkedOutgoingHandleExhausted, true},
      {"linked incoming sound at the start of its file",
       [](RollProject& d) {
         d.Modify(d.inSound, [](Clip& clip) {
           clip.sourceIn = 0;
           clip.sourceOut = Frames(50);
         });
       },
       true, Frames(100), Frames(99), RollRefusal::LinkedIncomingHandleExhausted, true},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    RollProject d;
    c.setup(d);
    const RollCheck check =
        CheckRollEdit(d.project, d.Seq(), c.namedTrack ? d.videoTrackId : 0, c.cut, c.newCut);
    EXPECT_EQ(check.ok, c.refusal == RollRefusal::None);
    EXPECT_EQ(check.refusal, static_cast<std::int32_t>(c.refusal));
    if (c.refusalOnAudio) {
      EXPECT_EQ(check.trackId, d.audioTrackId);
    }
  }
}

TEST(RollEditTest, EveryRefusalHasItsNameAndSentence) {
  const std::tuple<std::int32_t, std::string, std::u16string> table[] = {
      {0, "roll_edit_rejected", u""},
      {1, "invalid_roll_target", u"The rolling edit must move to another valid frame"},
      {2, "no_rolling_cut", u"There is no rolling cut at that exact time"},
      {3, "roll_track_locked", u"The roll track is locked"},
      {4, "outgoing_handle_exhausted", u"The outgoing clip has no source handle for that roll"},
      {5, "incoming_handle_exhausted", u"The incoming clip has no source handle for that roll"},
      {6, "linked_track_locked", u"Linked audio is on a locked track. Unlock it to roll this cut"},
      {7, "linked_cut_misaligned",
       u"Linked audio does not share this cut. Restore sync before rolling"},
      {8, "linked_outgoing_handle_exhausted",
       u"The linked audio outgoing clip has no source handle for that roll"},
      {9, "linked_incoming_handle_exhausted",
       u"The linked audio incoming clip has no source handle for that roll"},
      {10, "roll_edit_rejected", u"The rolling edit was refused"},
      {-1, "roll_edit_rejected", u"The rolling edit was refused"},
  };
  for (const auto& [code, name, text] : table) {
    SCOPED_TRACE(code);
    EXPECT_EQ(RollRefusalCode(code), name);
    EXPECT_EQ(RollRefusalText(code), text);
  }
}

const auto kTracks = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.SourceOf(d.b), d.Spans(d.audioTrackId),
                    d.SourceOf(d.inSound), d.Spans(d.v2)};
};
const Spans kV2{FrameSpan(0, 60), FrameSpan(60, 40)};

const EditCase<RollProject> kRolls[] = {
    {"a cut rolled later moves linked sound on a sync-locked track with it",
     [](auto& d) { return RollEdit(d.sequenceId, d.videoTrackId, Frames(100), Frames(110)); },
     Applies{kTracks, std::tuple{Spans{FrameSpan(0, 110), FrameSpan(110, 40)},
                                 std::pair{Frames(210), Frames(250)},
                                 Spans{FrameSpan(0, 110), FrameSpan(110, 40)},
                                 std::pair{Frames(210), Frames(250)}, kV2}}},
    {"a cut rolled earlier lengthens the incoming clip into its head",
     [](auto& d) { return RollEdit(d.sequenceId, d.videoTrackId, Frames(100), Frames(80)); },
     Applies{kTracks, std::tuple{Spans{FrameSpan(0, 80), FrameSpan(80, 70)},
                                 std::pair{Frames(180), Frames(250)},
                                 Spans{FrameSpan(0, 80), FrameSpan(80, 70)},
                                 std::pair{Frames(180), Frames(250)}, kV2}}},
    {"every targeted track: only the track with a cut at that time rolls",
     [](auto& d) { return RollEdit(d.sequenceId, 0, Frames(60), Frames(50)); },
     Applies{kTracks,
             std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 50)},
                        std::pair{Frames(200), Frames(250)},
                        Spans{FrameSpan(0, 100), FrameSpan(100, 50)},
                        std::pair{Frames(200), Frames(250)}, Spans{FrameSpan(0, 50), FrameSpan(50, 50)}}}},
    {"linked sound on a track that is not sync-locked stays",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) {
         t.syncLocked = false;
         t.targeted = false;
       });
       return RollEdit(d.sequenceId, 0, Frames(100), Frames(110));
     },
     Applies{kTracks, std::tuple{Spans{FrameSpan(0, 110), FrameSpan(110, 40)},
                                 std::pair{Frames(210), Frames(250)},
                                 Spans{FrameSpan(0, 100), FrameSpan(100, 50)},
                                 std::pair{Frames(200), Frames(250)}, kV2}}},
    {"a roll that leaves the incoming clip no frame, though its source has more",
     [](auto& d) { return RollEdit(d.sequenceId, d.videoTrackId, Frames(100), Frames(150)); },
     Refuses{}},
    {"an off-grid incoming clip left half a frame long",
     [](auto& d) {
       kOffGrid(d);
       return RollEdit(d.sequenceId, d.videoTrackId, Frames(100) + kFrame / 2, Frames(150));
     },
     Refuses{}},
    {"a roll the check refuses",
     [](auto& d) { return RollEdit(d.sequenceId, d.videoTrackId, Frames(150), Frames(140)); },
     Refuses{}},
    {"a cut at the bottom of the tick range",
     [](auto& d) {
       return RollEdit(d.sequenceId, 0, std::numeric_limits<std::int64_t>::min(), Frames(10));
     },
     Refuses{}},
};

TEST(RollEditTest, Rolls) {
  CheckEdits(kRolls);
}

TEST(RollEditTest, Label) {
  EXPECT_EQ(RollEdit(1, 0, 0, 1)->Label(), u"Roll");
}

}  // namespace
}  // namespace rhv::project::commands
