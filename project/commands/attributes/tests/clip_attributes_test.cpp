#include "project/commands/attributes/clip_attributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;
using testing::WithQuickHistory;

// V1: the fixture's clip 0-100 (frames 0-100 of its file) and `late` 200-250 showing frames
// 300-350 of the interview. V2: `title` 0-50 and `blank` 50-60. A1: `sound` 0-100. A2, locked:
// `locked` 0-50.
struct ClipAttributesAttributeProject : TimelineProject {
  std::uint64_t late = 0;
  std::uint64_t title = 0;
  std::uint64_t blank = 0;
  std::uint64_t sound = 0;
  std::uint64_t locked = 0;

  ClipAttributesAttributeProject() {
    late = Place(videoTrackId, ClipKind::Video, 200, 50, avMediaId, 300);
    const std::uint64_t v2 = AddTrack(TrackKind::Video);
    title = Place(v2, ClipKind::Title, 0, 50, 0);
    blank = Place(v2, ClipKind::Blank, 50, 10, 0);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    const std::uint64_t a2 = AddTrack(TrackKind::Audio);
    locked = Place(a2, ClipKind::Audio, 0, 50);
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }

  const Clip& Of(std::uint64_t id) const { return *FindClip(id); }
  std::pair<bool, std::int64_t> Freeze(std::uint64_t id) const {
    return {Of(id).freezeFrame, Of(id).freezeSourceTick};
  }
};

constexpr crl::Color kRed{1, 0, 0, 1};

const EditCase<ClipAttributesAttributeProject> kClipAttributesCases[] = {
    {"a blend mode", [](auto& d) { return SetBlendMode(d.sequenceId, {d.clipId}, BlendMode::Screen); },
     Applies{[](const auto& d) { return d.Of(d.clipId).opacity.blendMode; }, BlendMode::Screen}},
    {"a blend mode every clip has",
     [](auto& d) { return SetBlendMode(d.sequenceId, {d.clipId, d.late}, BlendMode::Normal); },
     ChangesNothing{}},
    {"a label colour", [](auto& d) { return SetClipLabel(d.sequenceId, {d.late, 9999}, 4); },
     Applies{[](const auto& d) { return d.Of(d.late).labelColor; }, 4}},
    {"a name", [](auto& d) { return SetClipName(d.sequenceId, {d.late}, u"Closing shot"); },
     Applies{[](const auto& d) { return d.Of(d.late).name; }, std::u16string(u"Closing shot")}},
    {"disabling a clip, a locked one passed over",
     [](auto& d) { return SetClipEnabled(d.sequenceId, {d.locked, d.sound}, false); },
     Applies{[](const auto& d) { return std::pair{d.Of(d.sound).enabled, d.Of(d.locked).enabled}; },
             std::pair{false, true}}},
    {"disabling clips that all lie on locked tracks",
     [](auto& d) { return SetClipEnabled(d.sequenceId, {d.locked, 9999}, false); }, Refuses{}},
    {"disabling clips that no track holds",
     [](auto& d) { return SetClipEnabled(d.sequenceId, {9999}, false); }, ChangesNothing{}},
    {"beats shown on sound clips",
     [](auto& d) { return SetClipShowBeats(d.sequenceId, {d.clipId, d.sound}, true); },
     Applies{[](const auto& d) { return std::pair{d.Of(d.sound).showBeats, d.Of(d.clipId).showBeats}; },
             std::pair{true, false}}},
    {"beats shown on picture clips only",
     [](auto& d) { return SetClipShowBeats(d.sequenceId, {d.clipId, d.late}, true); },
     ChangesNothing{}},
    {"a scale mode leaves titles alone",
     [](auto& d) { return SetScaleMode(d.sequenceId, {d.title, d.clipId}, ScaleMode::AspectFill); },
     Applies{[](const auto& d) {
               return std::pair{d.Of(d.clipId).motion.scaleMode, d.Of(d.title).motion.scaleMode};
             },
             std::pair{ScaleMode::AspectFill, ScaleMode::None}}},
    {"a scale filter leaves titles alone",
     [](auto& d) { return SetScaleFilter(d.sequenceId, {d.title}, ScaleFilter::Sharp); },
     ChangesNothing{}},
    {"unlinking scale gives the width the scale at that moment",
     [](auto& d) {
       d.Modify(d.late, [](Clip& clip) {
         clip.motion.scale.SetKeyValue(0, 100.0, Interpolation::Linear);
         clip.motion.scale.SetKeyValue(Frames(10), 200.0, Interpolation::Linear);
       });
       return SetUniformScale(d.sequenceId, {d.late}, false, Frames(205));
     },
     Applies{[](const auto& d) {
               const Motion& m = d.Of(d.late).motion;
               return std::tuple{m.uniformScale, m.scaleWidth.keys.empty(), m.scaleWidth.constant};
             },
             std::tuple{false, true, 150.0}}},
    {"unlinking scale keeps a keyed width",
     [](auto& d) {
       d.Modify(d.late, [](Clip& clip) {
         clip.motion.scaleWidth.SetKeyValue(Frames(3), 70.0, Interpolation::Linear);
       });
       return SetUniformScale(d.sequenceId, {d.late}, false, Frames(205));
     },
     Applies{[](const auto& d) { return d.Of(d.late).motion.scaleWidth.ValueAt(Frames(3)); },
             70.0}},
    {"a background leaves titles alone",
     [](auto& d) { return SetClipBackground(d.sequenceId, {d.title, d.blank}, kRed); },
     Applies{[](const auto& d) {
               return std::pair{d.Of(d.blank).motion.background, d.Of(d.title).motion.background};
             },
             std::pair{kRed, crl::Color{}}}},
    {"a blank colour only on blank clips",
     [](auto& d) { return SetBlankColor(d.sequenceId, {d.clipId, d.blank}, kRed); },
     Applies{[](const auto& d) { return std::pair{d.Of(d.blank).blankColor, d.Of(d.clipId).blankColor}; },
             std::pair{kRed, crl::Color{0, 0, 0, 1}}}},
    {"a freeze at the clip's last tick",
     [](auto& d) { return SetClipFreeze(d.sequenceId, {d.late}, FreezeHold::ClipOut, 0); },
     Applies{[](const auto& d) { return d.Freeze(d.late); }, std::pair{true, Frames(350) - 1}}},
    {"a freeze at the playhead",
     [](auto& d) { return SetClipFreeze(d.sequenceId, {d.late}, FreezeHold::Playhead, Frames(210)); },
     Applies{[](const auto& d) { return d.Freeze(d.late); }, std::pair{true, Frames(310)}}},
    {"a freeze at a source time below zero holds the first tick",
     [](auto& d) {
       return SetClipFreeze(d.sequenceId, {d.late, d.sound}, FreezeHold::SourceTime, -5);
     },
     Applies{[](const auto& d) { return std::pair{d.Freeze(d.late), d.Freeze(d.sound)}; },
             std::pair{std::pair{true, std::int64_t{0}}, std::pair{false, std::int64_t{0}}}}},
    {"a freeze where the clip is already frozen",
     [](auto& d) {
       d.Modify(d.late, [](Clip& clip) {
         clip.freezeFrame = true;
         clip.freezeSourceTick = Frames(300);
       });
       return SetClipFreeze(d.sequenceId, {d.late}, FreezeHold::ClipIn, 0);
     },
     ChangesNothing{}},
    {"a freeze moved to another tick",
     [](auto& d) {
       d.Modify(d.late, [](Clip& clip) {
         clip.freezeFrame = true;
         clip.freezeSourceTick = Frames(300);
       });
       return SetClipFreeze(d.sequenceId, {d.late}, FreezeHold::SourceTime, Frames(320));
     },
     Applies{[](const auto& d) { return d.Freeze(d.late); }, std::pair{true, Frames(320)}}},
    {"clearing a freeze keeps the held tick stored",
     [](auto& d) {
       d.Modify(d.late, [](Clip& clip) {
         clip.freezeFrame = true;
         clip.freezeSourceTick = Frames(320);
       });
       return ClearClipFreeze(d.sequenceId, {d.late});
     },
     Applies{[](const auto& d) { return d.Freeze(d.late); }, std::pair{false, Frames(320)}}},
    {"clearing where nothing is frozen",
     [](auto& d) { return ClearClipFreeze(d.sequenceId, {d.late, d.clipId}); }, ChangesNothing{}},
};

TEST(ClipAttributesTest, Setters) {
  CheckEdits(kClipAttributesCases);
}

TEST(ClipAttributesTest, HeldSourceTicks) {
  // Frames 300-350 at 200-250; a reversed clip shows its last frame first.
  Clip clip;
  clip.sourceIn = Frames(300);
  clip.sourceOut = Frames(350);
  clip.timelineStart = Frames(200);
  clip.timelineDuration = Frames(50);
  Clip reversed = clip;
  reversed.speed.reverse = true;
  Clip oneTick = clip;
  oneTick.sourceOut = oneTick.sourceIn + 1;
  oneTick.timelineDuration = 1;
  Clip frozen = clip;
  frozen.freezeFrame = true;
  frozen.freezeSourceTick = Frames(340);
  const std::tuple<const char*, Clip, FreezeHold, std::int64_t, std::int64_t> table[] = {
      {"clip in", clip, FreezeHold::ClipIn, 0, Frames(300)},
      {"clip out", clip, FreezeHold::ClipOut, 0, Frames(350) - 1},
      {"clip out of a one-tick clip is its first tick", oneTick, FreezeHold::ClipOut, 0,
       Frames(300)},
      {"the playhead", clip, FreezeHold::Playhead, Frames(210), Frames(310)},
      {"the playhead on a reversed clip", reversed, FreezeHold::Playhead, Frames(210),
       Frames(340) - 1},
      {"a source time", clip, FreezeHold::SourceTime, Frames(7), Frames(7)},
      {"a source time below zero", clip, FreezeHold::SourceTime, -5, 0},
      {"an unknown hold reads as the playhead", clip, static_cast<FreezeHold>(9), Frames(210),
       Frames(310)},
      {"a frozen clip maps as if it were not", frozen, FreezeHold::ClipIn, 0, Frames(300)},
  };
  for (const auto& [name, c, hold, time, tick] : table) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FreezeHoldSourceTick(c, hold, time), tick);
  }
  EXPECT_TRUE(IsMediaOrNested(clip));
  clip.kind = ClipKind::Nested;
  EXPECT_TRUE(IsMediaOrNested(clip));
  clip.kind = ClipKind::Title;
  EXPECT_FALSE(IsMediaOrNested(clip));
}

TEST(ClipAttributesTest, ColourEditsOfOneSelectionMerge) {
  WithQuickHistory<ClipAttributesAttributeProject> d;
  d.PushApplied(SetClipBackground(d.sequenceId, {d.clipId, d.late}, {0.1f, 0, 0, 1}));
  d.PushApplied(SetClipBackground(d.sequenceId, {d.clipId, d.late}, {0.2f, 0, 0, 1}));
  EXPECT_EQ(d.HistoryCount(), 1u);
  d.PushApplied(SetClipBackground(d.sequenceId, {d.late, d.clipId}, {0.3f, 0, 0, 1}));
  EXPECT_EQ(d.HistoryCount(), 2u) << "the ids in another order are another selection";
  d.PushApplied(SetBlankColor(d.sequenceId, {d.late, d.clipId, d.blank}, {0.3f, 0, 0, 1}));
  d.PushApplied(SetBlankColor(d.sequenceId, {d.late, d.clipId, d.blank}, {0.4f, 0, 0, 1}));
  EXPECT_EQ(d.HistoryCount(), 3u);
  EXPECT_EQ(d.history.Commands().back()->Label(), u"Set Blank Color");
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Of(d.clipId).motion.background, crl::Color{});
}

TEST(ClipAttributesTest, CommandsAndLabels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(SetBlendMode(1, {}, BlendMode::Normal), nullptr);
  EXPECT_EQ(ClearClipFreeze(1, {}), nullptr);
  EXPECT_EQ(SetClipBackground(1, {2}, {nan, 0, 0, 1}), nullptr);
  EXPECT_EQ(SetBlankColor(1, {2}, {0, 0, 0, std::numeric_limits<float>::infinity()}), nullptr);
  const std::pair<std::unique_ptr<crl::Command<Project>>, std::u16string> labels[] = {
      {SetBlendMode(1, {2}, BlendMode::Normal), u"Set Blend Mode"},
      {SetClipLabel(1, {2}, 1), u"Set Label Color"},
      {SetClipName(1, {2}, u"x"), u"Rename Clip"},
      {SetClipEnabled(1, {2}, true), u"Enable Clip"},
      {SetClipEnabled(1, {2}, false), u"Disable Clip"},
      {SetClipShowBeats(1, {2}, true), u"Show Beats"},
      {SetClipShowBeats(1, {2}, false), u"Hide Beats"},
      {SetScaleFilter(1, {2}, ScaleFilter::Auto), u"Set Scale Filter"},
      {SetScaleMode(1, {2}, ScaleMode::None), u"Set Scale Mode"},
      {SetUniformScale(1, {2}, true, 0), u"Link Scale"},
      {SetUniformScale(1, {2}, false, 0), u"Unlink Scale"},
      {SetClipBackground(1, {2}, kRed), u"Set Background"},
      {SetBlankColor(1, {2}, kRed), u"Set Blank Color"},
      {SetClipFreeze(1, {2}, FreezeHold::ClipIn, 0), u"Freeze Frame"},
      {ClearClipFreeze(1, {2}), u"Remove Freeze Frame"},
  };
  for (const auto& [command, label] : labels)
    EXPECT_EQ(command->Label(), label);
  // Beats are drawn on the timeline only; nothing that plays changes.
  EXPECT_FALSE(
      dynamic_cast<const command_detail::SequenceEdit&>(*labels[5].first).AffectsPlayback());
}

}  // namespace
}  // namespace rhv::project::commands
