#include "project/commands/effects/moves.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;


// One second of sound whose peak, half a second in, belongs on the moment of the move.
const bool kRegistered = RegisterGraphicSounds(
    {{"test_whoosh", u"Whoosh", u"/sounds/whoosh.wav", 48000, 2, 48000, 24000}});

// V1: the fixture's clip 0-100 with a Transform effect 900, and `late` 200-300 linked (group
// 950) to `partner`, an audio clip on A1 at 200-300. Frames at 25 per second: late starts 8 s in.
// A move on one clip draws the effect's id (951), then the sound's media item (952), the sound
// clip (953) and a link group (954) when the clip has none.
struct MoveProject : TimelineProject {
  std::uint64_t late = 0;
  std::uint64_t partner = 0;

  MoveProject() {
    late = Place(videoTrackId, ClipKind::Video, 200, 100);
    partner = Place(audioTrackId, ClipKind::Audio, 200, 100);
    Modify(late, [](Clip& clip) { clip.linkGroupId = 950; });
    Modify(partner, [](Clip& clip) { clip.linkGroupId = 950; });
    Modify(clipId, [](Clip& clip) {
      Effect transform;
      transform.id = 900;
      clip.effects = {transform};
    });
    project.AdoptId(950);
  }

  std::vector<std::pair<std::int32_t, std::uint64_t>> Of(std::uint64_t id) const {
    std::vector<std::pair<std::int32_t, std::uint64_t>> stack;
    for (const Effect& effect : FindClip(id)->effects)
      stack.emplace_back(static_cast<std::int32_t>(effect.type), effect.id);
    return stack;
  }

  // Each audio track's clips: place, source in and link group.
  std::vector<std::vector<std::tuple<Span, std::int64_t, std::uint64_t>>> Sounds() const {
    std::vector<std::vector<std::tuple<Span, std::int64_t, std::uint64_t>>> tracks;
    for (const Track& track : Seq()->audioTracks) {
      tracks.emplace_back();
      for (const ClipHandle& clip : *track->clips)
        tracks.back().emplace_back(Span{clip->timelineStart, clip->timelineDuration},
                                   clip->sourceIn, clip->linkGroupId);
    }
    return tracks;
  }
};

using Sounds = std::vector<std::vector<std::tuple<Span, std::int64_t, std::uint64_t>>>;
const Span kPartner{Frames(200), Frames(100)};

KineticAnimationParams WithSound(KineticMove move) {
  KineticAnimationParams settings = DefaultKineticAnimationParams(move);
  settings.soundId = "test_whoosh";
  return settings;
}

std::unique_ptr<crl::Command<Project>> Kinetic(const MoveProject& d, std::uint64_t clip,
                                               KineticMove move, bool sound = false) {
  return ApplyKineticAnimation(d.sequenceId, {clip}, move,
                               sound ? WithSound(move) : DefaultKineticAnimationParams(move));
}

const EditCase<MoveProject> kMovesCases[] = {
    {"a kinetic move stacks after the clip's Transform",
     [](auto& d) { return Kinetic(d, d.clipId, KineticMove::SlowZoomIn); },
     Applies{[](const auto& d) { return d.Of(d.clipId); },
             std::vector<std::pair<std::int32_t, std::uint64_t>>{{0, 900}, {0, 951}}}},
    {"a kinetic move on audio clips only",
     [](auto& d) { return Kinetic(d, d.partner, KineticMove::PunchIn); }, Refuses{}},
    {"a kinetic move on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return Kinetic(d, d.late, KineticMove::PunchIn);
     },
     Refuses{}},
    {"a sound missing from the program leaves the move without it",
     [](auto& d) {
       KineticAnimationParams settings = DefaultKineticAnimationParams(KineticMove::PunchIn);
       settings.soundId = "not_carried";
       return ApplyKineticAnimation(d.sequenceId, {d.late}, KineticMove::PunchIn, settings);
     },
     Applies{[](const auto& d) { return std::pair{d.Of(d.late).size(), d.Sounds()}; },
             std::pair{std::size_t{1}, Sounds{{{kPartner, 0, 950}}}}}},
    {"an entering move's sound peaks on the clip's start, in a new track beside the partner",
     [](auto& d) { return Kinetic(d, d.late, KineticMove::PunchIn, true); },
     Applies{[](const auto& d) { return d.Sounds(); },
             Sounds{{{kPartner, 0, 950}}, {{Span{8 * crl::kTicksPerSecond - crl::kTicksPerSecond / 2, crl::kTicksPerSecond}, 0, 950}}}}},
    {"a leaving move's sound peaks on the clip's end, on the first track with room",
     [](auto& d) { return Kinetic(d, d.clipId, KineticMove::SlideOut, true); },
     Applies{[](const auto& d) { return d.Sounds(); },
             Sounds{{{Span{4 * crl::kTicksPerSecond - crl::kTicksPerSecond / 2, crl::kTicksPerSecond}, 0, 954}, {kPartner, 0, 950}}}}},
    {"a sound that would start before 0 loses its head and an unlinked clip gets a link group",
     [](auto& d) { return Kinetic(d, d.clipId, KineticMove::PunchIn, true); },
     Applies{[](const auto& d) {
               return std::pair{d.Sounds(), d.FindClip(d.clipId)->linkGroupId};
             },
             std::pair{Sounds{{{Span{0, crl::kTicksPerSecond / 2}, crl::kTicksPerSecond / 2, 954}, {kPartner, 0, 950}}},
                       std::uint64_t{954}}}},
    {"locked audio tracks leave the sound a new one",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return Kinetic(d, d.clipId, KineticMove::SlideOut, true);
     },
     Applies{[](const auto& d) { return std::pair{d.Sounds().size(), d.NameAt(TrackKind::Audio, 1)}; },
             std::pair{std::size_t{2}, std::u16string(u"A2")}}},
    {"an aperture move goes after the clip's placement effects",
     [](auto& d) {
       return ApplyApertureMove(d.sequenceId, {d.clipId, d.partner}, ApertureMove::CinemaBarsIn);
     },
     Applies{[](const auto& d) { return d.Of(d.clipId); },
             std::vector<std::pair<std::int32_t, std::uint64_t>>{{0, 900}, {123, 951}}}},
    {"an aperture move on audio clips only",
     [](auto& d) { return ApplyApertureMove(d.sequenceId, {d.partner}, ApertureMove::SlitOpenWide); },
     Refuses{}},
};

TEST(MovesTest, Edits) {
  ASSERT_TRUE(kRegistered);
  CheckEdits(kMovesCases);
}

TEST(MovesTest, CommandsAndLabels) {
  EXPECT_EQ(ApplyKineticAnimation(1, {}, KineticMove::Pop, {}), nullptr);
  EXPECT_EQ(ApplyApertureMove(1, {}, ApertureMove::CinemaBarsIn), nullptr);
  EXPECT_EQ(ApplyKineticAnimation(1, {2}, KineticMove::PunchIn, {})->Label(), u"Apply Punch In");
  EXPECT_EQ(ApplyApertureMove(1, {2}, ApertureMove::CinemaBarsIn)->Label(),
            u"Apply " + std::u16string(ApertureMoveName(ApertureMove::CinemaBarsIn)));
}

}  // namespace
}  // namespace rhv::project::commands
