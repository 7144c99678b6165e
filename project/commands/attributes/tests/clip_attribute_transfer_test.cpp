#include "project/commands/attributes/clip_attribute_transfer.h"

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
using testing::BareEffect;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::TimelineProject;
using testing::WithHistory;


// V1: the fixture's clip 0-100 (4 s), `styled` 200-350 (6 s) with moved motion, opacity 50, a crop,
// a Transform 901, fades of 2 s in and 3 s out, and `brief` 400-425 (1 s). V2: an adjustment clip
// 0-100. A1: `sound` 0-100 at -6 dB.
struct ClipAttributeTransferAttributeProject : TimelineProject {
  std::uint64_t styled = 0;
  std::uint64_t brief = 0;
  std::uint64_t adjustment = 0;
  std::uint64_t sound = 0;

  ClipAttributeTransferAttributeProject() {
    styled = Place(videoTrackId, ClipKind::Video, 200, 150);
    brief = Place(videoTrackId, ClipKind::Video, 400, 25);
    adjustment = Place(AddTrack(TrackKind::Video), ClipKind::Adjustment, 0, 100);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    Modify(styled, [](Clip& clip) {
      clip.motion.positionX = Curve(100.0);
      clip.opacity.opacity = Curve(50.0);
      clip.crop.left = Curve(10.0);
      clip.effects = {BareEffect(0, 901)};
      clip.fadeIn = 2 * crl::kTicksPerSecond;
      clip.fadeOut = 3 * crl::kTicksPerSecond;
    });
    Modify(sound, [](Clip& clip) { clip.audio.gainDb = Curve(-6.0); });
    project.AdoptId(902);
  }

  const Clip& Source() const { return *FindClip(styled); }
  std::vector<std::int32_t> Types(std::uint64_t id) const {
    std::vector<std::int32_t> types;
    for (const Effect& effect : FindClip(id)->effects)
      types.push_back(static_cast<std::int32_t>(effect.type));
    return types;
  }
};

ClipAttributeSet Groups(bool motion, bool opacity, bool crop, bool audio, bool effects,
                        bool fades) {
  return {motion, opacity, crop, audio, effects, fades};
}
const ClipAttributeSet kPicture = Groups(true, true, true, false, false, false);
const ClipAttributeSet kEffects = Groups(false, false, false, false, true, false);
const ClipAttributeSet kClipAttributeTransferFades = Groups(false, false, false, false, false, true);

std::unique_ptr<crl::Command<Project>> PasteFrom(const ClipAttributeTransferAttributeProject& d, Clip source,
                                                 std::vector<std::uint64_t> targets,
                                                 ClipAttributeSet groups) {
  return PasteClipAttributes(d.sequenceId, std::move(source), std::move(targets), groups);
}

// The copied clip as a copy may hold it: with a Gain 902 beside its picture effects.
Clip WithGain(const Clip& clip) {
  Clip source = clip;
  source.effects.push_back(BareEffect(42, 902));
  return source;
}

Clip WithCaptions(const Clip& clip, int count) {
  Clip source = WithGain(clip);
  for (int i = 0; i < count; ++i)
    source.effects.push_back(BareEffect(i == 0 ? 125 : 40, 990 + static_cast<std::uint64_t>(i)));
  return source;
}

const EditCase<ClipAttributeTransferAttributeProject> kClipAttributeTransferCases[] = {
    {"picture groups from a picture clip onto an audio clip",
     [](auto& d) { return PasteFrom(d, d.Source(), {d.sound}, kPicture); }, ChangesNothing{}},
    {"picture groups between picture clips",
     [](auto& d) { return PasteFrom(d, d.Source(), {d.clipId}, kPicture); },
     Applies{[](const auto& d) {
               const Clip& clip = *d.FindClip(d.clipId);
               return std::tuple{clip.motion.positionX.constant, clip.opacity.opacity.constant,
                                 clip.crop.left.constant};
             },
             std::tuple{100.0, 50.0, 10.0}}},
    {"effects onto an audio clip take only the audio effects, with fresh ids",
     [](auto& d) { return PasteFrom(d, WithGain(d.Source()), {d.sound}, kEffects); },
     Applies{[](const auto& d) {
               return std::pair{d.Types(d.sound), d.FindClip(d.sound)->effects.empty()
                                                      ? 0
                                                      : d.FindClip(d.sound)->effects[0].id};
             },
             std::pair{std::vector<std::int32_t>{42}, std::uint64_t{903}}}},
    {"more than four captions and visualizations, even onto a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return PasteFrom(d, WithCaptions(d.Source(), 5), {d.clipId}, kEffects);
     },
     Refuses{}},
    {"captions onto an adjustment clip",
     [](auto& d) { return PasteFrom(d, WithCaptions(d.Source(), 1), {d.adjustment}, kEffects); },
     Refuses{}},
    {"captions along with audio effects onto an audio clip",
     [](auto& d) { return PasteFrom(d, WithCaptions(d.Source(), 1), {d.sound}, kEffects); },
     Applies{[](const auto& d) { return d.Types(d.sound); }, std::vector<std::int32_t>{42}}},
    {"fades kept within a 4 second clip",
     [](auto& d) { return PasteFrom(d, d.Source(), {d.clipId}, kClipAttributeTransferFades); },
     Applies{[](const auto& d) {
               return std::pair{d.FindClip(d.clipId)->fadeIn, d.FindClip(d.clipId)->fadeOut};
             },
             std::pair{2 * crl::kTicksPerSecond, 2 * crl::kTicksPerSecond}}},
    {"fades kept within a 1 second clip",
     [](auto& d) { return PasteFrom(d, d.Source(), {d.brief}, kClipAttributeTransferFades); },
     Applies{[](const auto& d) {
               return std::pair{d.FindClip(d.brief)->fadeIn, d.FindClip(d.brief)->fadeOut};
             },
             std::pair{crl::kTicksPerSecond, std::int64_t{0}}}},
    {"the source clip alone",
     [](auto& d) { return PasteFrom(d, d.Source(), {d.styled}, kPicture); }, ChangesNothing{}},
    {"removing the picture groups",
     [](auto& d) { return RemoveClipAttributes(d.sequenceId, {d.styled}, kPicture); },
     Applies{[](const auto& d) {
               const Clip& clip = *d.FindClip(d.styled);
               return std::tuple{clip.motion.positionX.constant, clip.motion.positionY.constant,
                                 clip.motion.scale.constant, clip.opacity.opacity.constant,
                                 clip.crop.left.constant};
             },
             std::tuple{960.0, 540.0, 100.0, 100.0, 0.0}}},
    {"removing effects and fades",
     [](auto& d) {
       return RemoveClipAttributes(d.sequenceId, {d.styled},
                                   Groups(false, false, false, false, true, true));
     },
     Applies{[](const auto& d) {
               const Clip& clip = *d.FindClip(d.styled);
               return std::tuple{clip.effects.size(), clip.fadeIn, clip.fadeOut};
             },
             std::tuple{std::size_t{0}, std::int64_t{0}, std::int64_t{0}}}},
    {"removing audio levels from an audio clip",
     [](auto& d) {
       return RemoveClipAttributes(d.sequenceId, {d.sound},
                                   Groups(false, false, false, true, false, false));
     },
     Applies{[](const auto& d) { return d.FindClip(d.sound)->audio.gainDb.constant; }, 0.0}},
    {"removing audio levels from a picture clip",
     [](auto& d) {
       d.Modify(d.styled, [](Clip& clip) { clip.audio.gainDb = Curve(-3.0); });
       return RemoveClipAttributes(d.sequenceId, {d.styled},
                                   Groups(false, false, false, true, false, false));
     },
     ChangesNothing{}},
    {"removing motion from an audio clip",
     [](auto& d) {
       d.Modify(d.sound, [](Clip& clip) { clip.motion.positionX = Curve(5.0); });
       return RemoveClipAttributes(d.sequenceId, {d.sound},
                                   Groups(true, false, false, false, false, false));
     },
     ChangesNothing{}},
    {"removing with every group off",
     [](auto& d) {
       return RemoveClipAttributes(d.sequenceId, {d.styled, d.sound}, {});
     },
     ChangesNothing{}},
};

TEST(ClipAttributeTransferTest, Edits) {
  CheckEdits(kClipAttributeTransferCases);
}

TEST(ClipAttributeTransferTest, EffectsPastedTwiceChangeNothingTheSecondTime) {
  WithHistory<ClipAttributeTransferAttributeProject> d;
  ASSERT_EQ(d.Execute(PasteFrom(d, d.Source(), {d.clipId}, kEffects)), crl::kCommandApplied);
  EXPECT_EQ(d.Execute(PasteFrom(d, d.Source(), {d.clipId}, kEffects)), crl::kCommandNoChange);
}

TEST(ClipAttributeTransferTest, Commands) {
  EXPECT_EQ(PasteClipAttributes(1, {}, {}, kEffects), nullptr);
  EXPECT_EQ(RemoveClipAttributes(1, {}, kEffects), nullptr);
  EXPECT_EQ(PasteClipAttributes(1, {}, {2}, kEffects)->Label(), u"Paste Attributes");
  EXPECT_EQ(RemoveClipAttributes(1, {2}, kEffects)->Label(), u"Remove Attributes");
}

}  // namespace
}  // namespace rhv::project::commands
