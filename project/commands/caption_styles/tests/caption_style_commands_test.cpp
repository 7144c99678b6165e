#include "project/commands/caption_styles/caption_style_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::TimelineProject;
using testing::WithQuickHistory;

// A transcript track T1, and a caption clip on V2; the project has no caption styles.
struct CaptionProject : TimelineProject {
  std::uint64_t t1 = 0;
  std::uint64_t v2 = 0;
  std::uint64_t caption = 0;

  CaptionProject() {
    t1 = AddTrack(TrackKind::Transcript);
    v2 = AddTrack(TrackKind::Video);
    caption = Place(v2, ClipKind::Caption, 0, 10);
  }
  std::tuple<std::size_t, std::u16string, double> StyleState() const {
    const std::uint64_t id = Seq()->captions.style;
    const CaptionStyle* style = project.FindCaptionStyle(id);
    return {project.captionStyles().size(), style ? style->name : u"",
            style ? style->opacity : -1.0};
  }
};

const auto kStyle = [](const auto& d) { return d.StyleState(); };
const auto kSize = [](CaptionStyle& s) { s.opacity = 50.0; };
CaptionStylePreset Preset(int n) {
  return static_cast<CaptionStylePreset>(n);
}

const EditCase<CaptionProject> kCases[] = {
    {"the default style is copied into the project and edited there",
     [](auto& d) { return EditCaptionStyle(d.sequenceId, u"", CaptionStyleField::Opacity, kSize); },
     Applies{kStyle, std::tuple{std::size_t{1}, std::u16string(u"Broadcast"), 50.0}}},
    {"a change that only renames the style",
     [](auto& d) {
       return EditCaptionStyle(d.sequenceId, u"", [](CaptionStyle& s) {
         s.name = u"Mine";
         s.id = 77;
       });
     },
     ChangesNothing{}},
    {"no change at all", [](auto& d) { return EditCaptionStyle(d.sequenceId, u"", nullptr); },
     Refuses{}},
    {"preset 0 without a style of its name is the built-in default",
     [](auto& d) { return UseCaptionStylePreset(d.sequenceId, Preset(0)); }, ChangesNothing{}},
    {"preset 5 adds its style",
     [](auto& d) { return UseCaptionStylePreset(d.sequenceId, Preset(5)); },
     Applies{[](const auto& d) { return std::get<1>(d.StyleState()); },
             std::u16string(CaptionStylePresetName(Preset(5)))}},
    {"preset 5 again reuses its style",
     [](auto& d) {
       EXPECT_TRUE(UseCaptionStylePreset(d.sequenceId, Preset(5))->Apply(d.project));
       d.project.SetModified(false);
       return UseCaptionStylePreset(d.sequenceId, Preset(5));
     },
     ChangesNothing{}},
    {"a preset on a caption clip",
     [](auto& d) { return UseCaptionStylePreset(d.sequenceId, d.caption, Preset(3)); },
     Applies{[](const auto& d) { return d.FindClip(d.caption)->caption.style != 0; }, true}},
    {"a preset on a clip that is not a caption",
     [](auto& d) { return UseCaptionStylePreset(d.sequenceId, d.clipId, Preset(3)); }, Refuses{}},
    {"a preset on a caption clip of a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return UseCaptionStylePreset(d.sequenceId, d.caption, Preset(3));
     },
     Refuses{}},
    {"a style the project lacks",
     [](auto& d) { return SetSequenceCaptionStyle(d.sequenceId, 9999); }, Refuses{}},
    {"the style it has", [](auto& d) { return SetSequenceCaptionStyle(d.sequenceId, 0); },
     ChangesNothing{}},
    {"captions from a video track read no track",
     [](auto& d) {
       return SetSequenceCaptions(d.sequenceId, {true, d.v2, 9999});
     },
     Applies{[](const auto& d) { return d.Seq()->captions; }, SequenceCaptions{true, 0, 0}}},
    {"captions from the transcript track",
     [](auto& d) {
       return SetSequenceCaptions(d.sequenceId, {true, d.t1, 0});
     },
     Applies{[](const auto& d) { return d.Seq()->captions.sourceTrack == d.t1; }, true}},
    {"reading rules with the longest line shorter than the shortest",
     [](auto& d) {
       TranscriptRules rules;
       rules.maxDuration = rules.minDuration - 1;
       return SetSequenceReadingRules(d.sequenceId, rules);
     },
     Refuses{}},
    {"reading rules with no gap",
     [](auto& d) {
       TranscriptRules rules;
       rules.minGap = 0;
       return SetSequenceReadingRules(d.sequenceId, rules);
     },
     Applies{[](const auto& d) { return d.Seq()->readingRules.has_value(); }, true}},
    {"no rules over no rules",
     [](auto& d) { return SetSequenceReadingRules(d.sequenceId, std::nullopt); }, ChangesNothing{}},
};

TEST(CaptionStyleCommandsTest, Cases) {
  CheckEdits(kCases);
}

TEST(CaptionStyleCommandsTest, EditsOfOneFieldMerge) {
  WithQuickHistory<CaptionProject> d;
  d.PushApplied(EditCaptionStyle(d.sequenceId, u"Caption Opacity", CaptionStyleField::Opacity,
                                 [](CaptionStyle& s) { s.opacity = 40; }));
  d.PushApplied(EditCaptionStyle(d.sequenceId, u"Caption Opacity", CaptionStyleField::Opacity,
                                 [](CaptionStyle& s) { s.opacity = 30; }));
  EXPECT_EQ(d.HistoryCount(), 1u);
  d.PushApplied(EditCaptionStyle(d.sequenceId, u"Caption Size", CaptionStyleField::Size,
                                 [](CaptionStyle& s) { s.fontSizeFraction = 0.05; }));
  EXPECT_EQ(d.HistoryCount(), 2u);
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_TRUE(d.project.captionStyles().empty()) << "undo takes the copied default away again";
  EXPECT_EQ(EditCaptionStyle(1, u"", kSize)->Label(), u"Caption Style");
  EXPECT_EQ(UseCaptionStylePreset(1, Preset(0))->Label(),
            u"Caption Style: " + std::u16string(CaptionStylePresetName(Preset(0))));
  EXPECT_EQ(SetSequenceCaptions(1, {false, 0, 0})->Label(), u"Hide Captions");
}

}  // namespace
}  // namespace rhv::project::commands
