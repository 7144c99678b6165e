#include "project/commands/transitions/transition_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "project/commands/testing/timeline_fixtures.h"
#include "project/commands/transitions/tests/transition_test_values.h"

namespace rhv::project::commands {
namespace {

using testing::Frames;
using testing::TimelineProject;

constexpr TransitionType kCrossfade = kConstantPowerTransition;
constexpr auto kNone = TransitionRefusal::None;

// V1: the fixture's clip 0-100 (frames 0-100 of its file: no source before it) and `b` 100-200
// showing frames 897-997 of the interview (3 frames after it), then a title 200-300. V2: two
// titles of 10 frames meeting at 10. A1: two sound clips meeting at 50, with a crossfade there.
struct FitProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t crossfade = 0;

  FitProject() {
    Place(videoTrackId, ClipKind::Video, 100, 100, avMediaId, 897);
    Place(videoTrackId, ClipKind::Title, 200, 100, 0);
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Title, 0, 10, 0);
    Place(v2, ClipKind::Title, 10, 10, 0);
    Place(audioTrackId, ClipKind::Audio, 0, 50, avMediaId, 100);
    Place(audioTrackId, ClipKind::Audio, 50, 50, avMediaId, 200);
    crossfade = AddTransition(audioTrackId, 50, kCrossfade, 10);
  }
};

struct FitCase {
  std::string name;
  std::function<std::uint64_t(FitProject&)> track;  // may set the document up further
  std::int64_t cut = 0;
  TransitionType type = kDissolve;
  std::int64_t duration = 0;
  TransitionAlignment alignment = kCentered;
  bool ignoreOwn = false;
  TransitionPlacement expected;
};

std::uint64_t Locked(FitProject& d) {
  d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
  return d.videoTrackId;
}

const auto kV1 = [](FitProject& d) { return d.videoTrackId; };
const auto kV2 = [](FitProject& d) { return d.v2; };
const auto kA1 = [](FitProject& d) { return d.audioTrackId; };

TEST(TransitionFitTest, Placements) {
  using R = TransitionRefusal;
  const FitCase cases[] = {
      {"a duration of zero comes before the lock",
       Locked,
       Frames(100),
       kDissolve,
       0,
       kCentered,
       false,
       {false, 0, R::InvalidDuration, 0, false}},
      {"a locked track",
       Locked,
       Frames(100),
       kDissolve,
       10,
       kCentered,
       false,
       {false, 0, R::LockedTrack, 0, false}},
      {"a crossfade on a picture track",
       kV1,
       Frames(100),
       kCrossfade,
       10,
       kCentered,
       false,
       {false, 0, R::WrongTrackDomain, 0, false}},
      {"a dissolve on a sound track",
       kA1,
       Frames(50),
       kDissolve,
       10,
       kCentered,
       false,
       {false, 0, R::WrongTrackDomain, 0, false}},
      {"a dissolve on a transcript track passes the domain",
       [](FitProject& d) { return d.AddTrack(TrackKind::Transcript); },
       Frames(10),
       kDissolve,
       10,
       kCentered,
       false,
       {false, 0, R::NoEditPoint, 0, false}},
      {"no clip edge at the time",
       kV1,
       Frames(150),
       kDissolve,
       10,
       kCentered,
       false,
       {false, 0, R::NoEditPoint, 0, false}},
      {"a cut that has a transition",
       kA1,
       Frames(50),
       kCrossfade,
       Frames(4),
       kCentered,
       false,
       {false, 0, R::OccupiedEditPoint, 0, false}},
      {"a transition checked again where it is",
       kA1,
       Frames(50),
       kCrossfade,
       Frames(4),
       kCentered,
       true,
       {true, Frames(100), R::OutgoingClipTooShort, Frames(100), false}},
      {"the start of the first clip: only the incoming side bounds it",
       kV1,
       0,
       kDissolve,
       Frames(10),
       kCentered,
       false,
       {true, 0, R::IncomingHandleExhausted, Frames(200), true}},
      {"two ten-frame titles: the tie goes to the outgoing clip",
       kV2,
       Frames(10),
       kDissolve,
       Frames(21),
       kCentered,
       false,
       {false, Frames(20), R::OutgoingClipTooShort, Frames(20), false}},
      {"two ten-frame titles hold twenty frames",
       kV2,
       Frames(10),
       kDissolve,
       Frames(20),
       kCentered,
       false,
       {true, Frames(20), R::OutgoingClipTooShort, Frames(20), false}},
      {"three frames of source after the outgoing clip",
       kV1,
       Frames(200),
       kDissolve,
       Frames(10),
       kCentered,
       false,
       {true, Frames(6), R::OutgoingHandleExhausted, Frames(200), true}},
      {"starting at the cut runs past the outgoing clip's source",
       kV1,
       Frames(200),
       kDissolve,
       Frames(10),
       TransitionAlignment::StartAtCut,
       false,
       {true, Frames(3), R::OutgoingHandleExhausted, Frames(100), true}},
      {"ending at the cut needs source before the incoming clip",
       kV1,
       Frames(100),
       kDissolve,
       Frames(10),
       TransitionAlignment::EndAtCut,
       false,
       {true, Frames(100), R::OutgoingClipTooShort, Frames(100), false}},
      {"ending at the cut, longer than the outgoing clip",
       kV1,
       Frames(100),
       kDissolve,
       Frames(101),
       TransitionAlignment::EndAtCut,
       false,
       {false, Frames(100), R::OutgoingClipTooShort, Frames(100), false}},
      {"an alignment that names none is unbounded",
       kV1,
       Frames(100),
       kDissolve,
       Frames(500),
       static_cast<TransitionAlignment>(7),
       false,
       {true, kNoLimit, kNone, kNoLimit, false}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    FitProject d;
    const std::uint64_t trackId = c.track(d);
    const TransitionPlacement placement =
        CheckTransitionPlacement(d.project, d.Seq(), d.TrackById(trackId), c.cut, c.type,
                                 c.duration, c.alignment, c.ignoreOwn ? d.crossfade : 0);
    EXPECT_EQ(placement.fits, c.expected.fits);
    EXPECT_EQ(placement.handleLimit, c.expected.handleLimit);
    EXPECT_EQ(placement.refusal, c.expected.refusal);
    EXPECT_EQ(placement.lengthLimit, c.expected.lengthLimit);
    EXPECT_EQ(placement.exceedsHandles, c.expected.exceedsHandles);
  }
}

TEST(TransitionFitTest, HandleRoom) {
  FitProject d;
  MediaItem photo;
  photo.path = u"/footage/photo.jpg";
  photo.stillImage = true;
  const std::uint64_t photoId = d.project.AddMedia(photo, 0).id;
  Clip clip = *d.FindClip(d.clipId);  // frames 0-100 of a 1000-frame file
  clip.sourceIn = Frames(40);
  clip.sourceOut = Frames(140);
  Clip still = clip;
  still.sourceId = photoId;
  Clip title = clip;
  title.kind = ClipKind::Title;
  Clip nested = clip;
  nested.kind = ClipKind::Nested;
  nested.sourceId = 9999;
  const std::tuple<const char*, Clip, bool, std::int64_t> table[] = {
      {"source before a clip", clip, true, Frames(40)},
      {"source after a clip", clip, false, Frames(860)},
      {"a still image has no end", still, true, kNoLimit},
      {"a title has no end", title, false, kNoLimit},
      {"a nested clip of a sequence that is gone has none", nested, true, 0},
  };
  for (const auto& [name, c, head, room] : table) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TransitionHandleRoom(d.project, c, head), room);
  }
}

TEST(TransitionFitTest, EveryRefusalHasItsCodeAndSentence) {
  const std::tuple<std::int32_t, std::string, std::u16string> table[] = {
      {0, "transition_fit_rejected", u""},
      {1, "invalid_transition_duration", u"Transition duration must be greater than zero"},
      {2, "locked_track", u"The track is locked"},
      {3, "wrong_track_domain", u"This transition belongs on a different track type"},
      {4, "no_edit_point", u"There is no edit point here"},
      {5, "occupied_edit_point", u"This edit point already has a transition"},
      {6, "outgoing_clip_too_short", u"The outgoing clip is too short before the edit point"},
      {7, "incoming_clip_too_short", u"The incoming clip is too short after the edit point"},
      {8, "outgoing_handle_exhausted", u"The outgoing clip has no more source after its Out point"},
      {9, "incoming_handle_exhausted", u"The incoming clip has no more source before its In point"},
      {10, "transition_fit_rejected", u"The transition does not fit at this edit point"},
  };
  for (const auto& [value, code, text] : table) {
    SCOPED_TRACE(value);
    EXPECT_EQ(TransitionRefusalCode(static_cast<TransitionRefusal>(value)), code);
    EXPECT_EQ(TransitionRefusalText(static_cast<TransitionRefusal>(value)), text);
  }
}

}  // namespace
}  // namespace rhv::project::commands
