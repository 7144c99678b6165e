#include "project/commands/clips/generated_clips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

#include "platform/time/rational.h"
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

constexpr crl::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// V1 (active): the fixture's clip 0-100. V2: a title 300-350. The first id a command draws is
// the fixture's counter plus one; `holder` receives a placed clip's id.
struct GeneratedProject : TimelineProject {
  std::uint64_t v2 = 0;
  NewClipId holder = std::make_shared<std::uint64_t>(0);

  GeneratedProject() {
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Title, 300, 50, 0);
  }

  // Kind, place and name of the track's clip that starts at the frame.
  std::tuple<ClipKind, Span, std::u16string> At(std::uint64_t trackId, std::int64_t frame) const {
    for (const ClipHandle& clip : *TrackById(trackId)->clips) {
      if (clip->timelineStart == Frames(frame))
        return {clip->kind, Span{clip->timelineStart, clip->timelineDuration}, clip->name};
    }
    return {ClipKind::Video, Span{-1, -1}, u""};
  }
};

using GeneratedClipsPlaced = std::tuple<ClipKind, Span, std::u16string>;
const Span kFiveSeconds{Frames(200), 5 * crl::kTicksPerSecond};

std::unique_ptr<crl::Command<Project>> Blank(GeneratedProject& d, std::uint64_t track,
                                             std::int64_t start, bool findFree = false,
                                             std::int64_t duration = 0) {
  return AddBlank(d.sequenceId, track, start, duration, kRed, u"", EditMode::Overwrite, d.holder,
                  findFree);
}

void Lock(GeneratedProject& d, std::uint64_t track) {
  d.SetTrack(track, [](Track::Data& t) { t.locked = true; });
}

const EditCase<GeneratedProject> kGeneratedClipsCases[] = {
    {"a blank without a duration lasts five seconds and is named Blank",
     [](auto& d) { return Blank(d, 0, Frames(200)); },
     Applies{[](const auto& d) { return d.At(d.videoTrackId, 200); },
             GeneratedClipsPlaced{ClipKind::Blank, kFiveSeconds, u"Blank"}},
     [](const auto& d) {
       EXPECT_EQ(*d.holder, d.ClipAt(d.videoTrackId, 1).id) << "the holder names the new clip";
     }},
    {"a blank of two seconds",
     [](auto& d) { return Blank(d, d.v2, Frames(100), false, 2 * crl::kTicksPerSecond); },
     Applies{[](const auto& d) { return d.At(d.v2, 100); },
             GeneratedClipsPlaced{ClipKind::Blank, Span{Frames(100), 2 * crl::kTicksPerSecond}, u"Blank"}}},
    {"a start before 0 lands on 0", [](auto& d) { return Blank(d, d.v2, -1); },
     Applies{[](const auto& d) { return std::get<1>(d.At(d.v2, 0)); }, Span{0, 5 * crl::kTicksPerSecond}}},
    {"an overwrite whose end passes the tick range",
     [](auto& d) { return Blank(d, d.v2, std::numeric_limits<std::int64_t>::max() - kFrame); },
     Refuses{}, [](const auto& d) { EXPECT_EQ(*d.holder, 0u) << "a refusal reports no id"; }},
    {"the active video track locked",
     [](auto& d) {
       Lock(d, d.videoTrackId);
       return Blank(d, 0, Frames(200));
     },
     Refuses{}, [](const auto& d) { EXPECT_EQ(*d.holder, 0u) << "a refusal reports no id"; }},
    {"a free track above the picture under the range",
     [](auto& d) { return Blank(d, 0, Frames(50), true); },
     Applies{[](const auto& d) { return std::get<1>(d.At(d.v2, 50)); },
             Span{Frames(50), 5 * crl::kTicksPerSecond}}},
    {"every track above locked: a new one",
     [](auto& d) {
       Lock(d, d.v2);
       return Blank(d, 0, Frames(50), true);
     },
     Applies{[](const auto& d) {
               return std::pair{d.NameAt(TrackKind::Video, 2), d.SpansAt(TrackKind::Video, 2)};
             },
             std::pair{std::u16string(u"V3"), std::vector<Span>{{Frames(50), 5 * crl::kTicksPerSecond}}}}},
    {"a backdrop on a new track",
     [](auto& d) {
       return AddBackdropClip(d.sequenceId, 0, Frames(10), 0, EffectType{46}, u"",
                              EditMode::Overwrite, d.holder, true, 0);
     },
     Applies{[](const auto& d) {
               const Clip& clip = d.ClipAt(d.TrackAt(TrackKind::Video, 0), 0);
               return std::tuple{clip.kind, clip.backdrop.type, clip.backdrop.params.empty()};
             },
             std::tuple{ClipKind::Backdrop, EffectType{46}, false}}},
    {"a particle system without a track goes above the picture and pushes nothing",
     [](auto& d) {
       return AddParticleClip(d.sequenceId, 0, Frames(50), crl::kTicksPerSecond, 0, u"", EditMode::Insert,
                              d.holder, false, -1);
     },
     Applies{[](const auto& d) {
               return std::pair{d.At(d.v2, 50), d.Spans(d.videoTrackId)};
             },
             std::pair{GeneratedClipsPlaced{ClipKind::Particle, Span{Frames(50), crl::kTicksPerSecond}, u"Particle"},
                       std::vector<Span>{FrameSpan(0, 100)}}}},
    {"a particle system on a locked track",
     [](auto& d) {
       Lock(d, d.v2);
       return AddParticleClip(d.sequenceId, d.v2, 0, 0, 0, u"", EditMode::Overwrite, d.holder,
                              false, -1);
     },
     Refuses{}},
    {"an adjustment clip",
     [](auto&
            d) { return AddAdjustment(d.sequenceId, 0, Frames(200), crl::kTicksPerSecond, EditMode::Overwrite); },
     Applies{[](const auto& d) { return d.At(d.videoTrackId, 200); },
             GeneratedClipsPlaced{ClipKind::Adjustment, Span{Frames(200), crl::kTicksPerSecond}, u"Adjustment"}}},
};

TEST(GeneratedClipsTest, Edits) {
  CheckEdits(kGeneratedClipsCases);
}

TEST(GeneratedClipsTest, CommandsAndLabels) {
  EXPECT_EQ(AddBlank(0, 0, 0, 0, kRed, u"", EditMode::Overwrite, nullptr, false), nullptr);
  EXPECT_EQ(
      AddBackdropClip(1, 0, 0, 0, EffectType{45}, u"", EditMode::Overwrite, nullptr, false, 0),
      nullptr)
      << "not a backdrop";
  EXPECT_EQ(AddBlank(1, 0, 0, 0, kRed, u"", EditMode::Overwrite, nullptr, false)->Label(),
            u"Add Blank Clip");
  EXPECT_EQ(AddParticleClip(1, 0, 0, 0, -3, u"", EditMode::Overwrite, nullptr, true, 0)->Label(),
            u"Add Track and Particle");
  EXPECT_EQ(AddAdjustment(1, 0, 0, 0, EditMode::Insert)->Label(), u"Add Adjustment Clip");
}

}  // namespace
}  // namespace rhv::project::commands
