#include "project/captions/caption_style_resolution.h"

#include <gtest/gtest.h>

#include <optional>

#include "catalog/caption_styles/caption_style_presets.h"

namespace rhv::project {
namespace {

TEST(CaptionStyleResolutionTest, NamedStyleOrTheDefault) {
  Project project;
  Sequence& sequence =
      project.AddSequence(u"Sequence 01", {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0);
  CaptionStyle custom = MakeCaptionStylePreset(static_cast<CaptionStylePreset>(3));
  custom.name = u"House Style";
  const std::uint64_t customId = project.AddCaptionStyle(custom).id;
  ASSERT_NE(customId, 0u);

  const struct {
    std::uint64_t styleId;
    bool expectCustom;
  } cases[] = {{0, false}, {customId, true}, {customId + 1000, false}};
  for (const auto& c : cases) {
    sequence.Detach().captions.style = c.styleId;
    const CaptionStyle& resolved = ResolveCaptionStyle(project, sequence);
    if (c.expectCustom) {
      EXPECT_EQ(&resolved, project.FindCaptionStyle(customId)) << c.styleId;
    } else {
      EXPECT_EQ(&resolved, &DefaultCaptionStyle()) << c.styleId;
    }
  }
}

TEST(CaptionStyleResolutionTest, CueOverrides) {
  CaptionStyle base = MakeCaptionStylePreset(CaptionStylePreset::Minimal);
  base.name = u"House Style";
  base.look.bold = true;
  base.look.italic = true;
  base.look.align = TextAlign::Justify;
  const CaptionStyle newsroom = MakeCaptionStylePreset(CaptionStylePreset::Newsroom);
  const struct {
    const char* name;
    std::optional<TranscriptCueStyleOverride> override;
    const CaptionStyle* from;  // the style the rest of the record comes from
    bool bold;
    bool italic;
    TextAlign align;
  } cases[] = {
      {"no override", std::nullopt, &base, true, true, TextAlign::Justify},
      {"empty override", TranscriptCueStyleOverride{}, &base, true, true, TextAlign::Justify},
      {"preset 3 is Newsroom", TranscriptCueStyleOverride{.preset = 3}, &newsroom,
       newsroom.look.bold, newsroom.look.italic, newsroom.look.align},
      {"a preset outside 1..5 keeps the base", TranscriptCueStyleOverride{.preset = 6}, &base, true,
       true, TextAlign::Justify},
      {"bold off, italic kept", TranscriptCueStyleOverride{.hasBold = true, .bold = false}, &base,
       false, true, TextAlign::Justify},
      {"italic off over a preset",
       TranscriptCueStyleOverride{.preset = 3, .hasItalic = true, .italic = false}, &newsroom,
       newsroom.look.bold, false, newsroom.look.align},
      {"left", TranscriptCueStyleOverride{.align = 1}, &base, true, true, TextAlign::Left},
      {"center", TranscriptCueStyleOverride{.align = 2}, &base, true, true, TextAlign::Center},
      {"right", TranscriptCueStyleOverride{.align = 3}, &base, true, true, TextAlign::Right},
      {"an alignment outside 1..3 keeps the look's", TranscriptCueStyleOverride{.align = 4}, &base,
       true, true, TextAlign::Justify},
  };
  for (const auto& c : cases) {
    const CaptionStyle style = ApplyCueStyleOverride(base, c.override ? &*c.override : nullptr);
    EXPECT_EQ(style.name, c.from->name) << c.name;
    EXPECT_EQ(style.look.fill, c.from->look.fill) << c.name;
    EXPECT_EQ(style.look.bold, c.bold) << c.name;
    EXPECT_EQ(style.look.italic, c.italic) << c.name;
    EXPECT_EQ(style.look.align, c.align) << c.name;
  }
}

}  // namespace
}  // namespace rhv::project
