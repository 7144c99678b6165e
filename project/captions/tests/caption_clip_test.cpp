#include "project/captions/caption_clip.h"

#include <gtest/gtest.h>

#include "catalog/caption_styles/caption_layout.h"
#include "catalog/caption_styles/caption_style_presets.h"

namespace rhv::project {
namespace {

TEST(CaptionClipTest, WhichClipsMayCarryTheEffect) {
  const struct {
    ClipKind kind;
    bool host;
  } cases[] = {
      {ClipKind::Video, true},           {ClipKind::Audio, false},
      {ClipKind::Title, true},           {ClipKind::Nested, true},
      {ClipKind::Adjustment, false},     {ClipKind::Transcript, false},
      {ClipKind::Graphic, true},         {ClipKind::Blank, true},
      {ClipKind::Visualization, true},   {ClipKind::Backdrop, true},
      {ClipKind::Particle, true},        {ClipKind::Caption, false},
      {static_cast<ClipKind>(42), true},
  };
  for (const auto& c : cases) {
    Clip clip;
    clip.kind = c.kind;
    EXPECT_EQ(CanHostCaptionEffect(clip), c.host) << static_cast<int>(c.kind);
  }
}

TEST(CaptionClipTest, TheCaptionTitleKeepsTheLooksWordWrap) {
  for (const bool wrap : {false, true}) {
    CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset::Editorial);
    style.look.wordWrap = wrap;
    const TitleText title = MakeCaptionTitle(style, u"Hello there", 1920, 1080);
    EXPECT_EQ(title.wordWrap, wrap);
    EXPECT_EQ(title.text, u"Hello there");
    TitleText laidOut = MakeCaptionTitleText(style, u"Hello there", 1920, 1080);
    laidOut.wordWrap = wrap;
    EXPECT_TRUE(title == laidOut);
  }
}

}  // namespace
}  // namespace rhv::project
