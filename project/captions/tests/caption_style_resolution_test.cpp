#include "project/captions/caption_style_resolution.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rhv::project
