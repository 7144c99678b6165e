#include "engine/render/title_requests.h"

#include <gtest/gtest.h>

#include <vector>

#include "project/titles/title_text_units.h"

namespace rhv::engine {
namespace {

constexpr std::int64_t kTitleSecond = 254016000000;

TEST(TitleRequestsTest, CodesOutsideTheirTablesAreRequestedAsTheirFallbacks) {
  struct Case {
    std::int32_t align, vertical, fit;
    std::int32_t wantAlign, wantVertical, wantFit;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0, 0}, {3, 2, 2, 3, 2, 2}, {7, 3, 5, 1, 1, 0}, {-1, -1, -1, 1, 1, 0},
      {2, 1, 1, 2, 1, 1}, {4, 9, 3, 1, 1, 0},
  };
  for (const Case& c : cases) {
    rhv::project::TitleText title;
    title.align = static_cast<rhv::project::TextAlign>(c.align);
    title.verticalAlign = static_cast<rhv::project::VerticalAlign>(c.vertical);
    title.backgroundFit = static_cast<rhv::project::BackgroundFit>(c.fit);
    const rhv::gfx::TitleRenderRequest r =
        MakeTitleRenderRequest(title, 1920, 1080, 0, kTitleSecond, nullptr);
    EXPECT_EQ(r.align, c.wantAlign) << c.align;
    EXPECT_EQ(r.verticalAlign, c.wantVertical) << c.vertical;
    EXPECT_EQ(r.backgroundFit, c.wantFit) << c.fit;
  }
}

TEST(TitleRequestsTest, TheRequestCarriesTheTitlesLookAndItsResolvedBox) {
  rhv::project::TitleText title;
  title.text = u"Hello";
  title.fontFamily = u"Urbanist";
  title.fontMediaId = 17;
  title.fontSize = 40.5;
  title.bold = true;
  title.boxX = 12;
  title.boxY = 30;
  title.boxHeight = 200;
  title.strokeEnabled = true;
  title.strokeColor = {0.25f, 0.5f, 0.75f, 1.0f};
  title.shadowOffsetY = -3;
  title.backgroundRadius = 6;
  rhv::gfx::TitleRenderRequest r = MakeTitleRenderRequest(title, 1920, 1080, 0, kTitleSecond, nullptr);
  EXPECT_EQ(r.width, 1920);
  EXPECT_EQ(r.height, 1080);
  EXPECT_EQ(r.text, u"Hello");
  EXPECT_EQ(r.fontMediaId, 17u);
  EXPECT_FLOAT_EQ(r.fontSize, 40.5f);
  EXPECT_TRUE(r.bold);
  EXPECT_FLOAT_EQ(r.boxX, 12.0f);
  EXPECT_FLOAT_EQ(r.boxY, 30.0f);
  EXPECT_FLOAT_EQ(r.boxWidth, 1536.0f);  // automatic: the frame less a tenth on each side
  EXPECT_FLOAT_EQ(r.boxHeight, 200.0f);
  EXPECT_TRUE(r.strokeEnabled);
  EXPECT_EQ(r.strokeColor, (rhv::gfx::TitleColor{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_FLOAT_EQ(r.shadowOffsetY, -3.0f);
  EXPECT_FLOAT_EQ(r.backgroundRadius, 6.0f);
  EXPECT_TRUE(r.runs.empty());
  title.boxWidth = 300;
  r = MakeTitleRenderRequest(title, 1920, 1080, 0, kTitleSecond, nullptr);
  EXPECT_FLOAT_EQ(r.boxWidth, 300.0f);
}

TEST(TitleRequestsTest, PerUnitAnimationsBecomeRunsOverTheTextsUnits) {
  rhv::project::TitleText title;
  title.text = u"one two three";
  title.animation.enabled = true;
  title.animation.preset = rhv::project::TitleAnimationType::SlideUp;
  title.animation.unit = rhv::project::TitleUnit::Word;
  // A box animation moves no units.
  EXPECT_TRUE(BuildTitleUnitStates(title, 1920, 1080, 0, kTitleSecond, nullptr).empty());

  title.animation.preset = rhv::project::TitleAnimationType::WordPop;
  const std::int64_t t = kTitleSecond / 10;
  const std::vector<rhv::gfx::TitleTreatmentRun> runs =
      BuildTitleUnitStates(title, 1920, 1080, t, kTitleSecond, nullptr);
  const std::vector<rhv::project::TitleTextUnit> words =
      rhv::project::SplitTitleUnits(title.text, rhv::project::TitleUnit::Word);
  ASSERT_EQ(runs.size(), words.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].begin, words[i].begin);
    EXPECT_EQ(runs[i].end, words[i].end);
  }
  // Offsets are fractions of the output height in the title and pixels in the request.
  const std::vector<rhv::gfx::TitleTreatmentRun> half =
      BuildTitleUnitStates(title, 960, 540, t, kTitleSecond, nullptr);
  ASSERT_EQ(half.size(), runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_NEAR(half[i].offsetY * 2.0f, runs[i].offsetY, 1e-3f);
    EXPECT_FLOAT_EQ(half[i].scaleX, runs[i].scaleX);
  }
  EXPECT_EQ(MakeTitleRenderRequest(title, 1920, 1080, t, kTitleSecond, nullptr).runs, runs);
}

// Three words, 100 ticks each, the second being spoken at tick 150, highlighted in red.
rhv::project::CaptionWordTiming SpokenWords() {
  rhv::project::CaptionWordTiming timing;
  timing.timelineEnd = 300;
  timing.timingUsable = true;
  const char16_t* texts[] = {u"one", u"two", u"three"};
  for (std::int64_t i = 0; i < 3; ++i)
    timing.words.push_back({texts[i], 0, 0, 100 * i, 100 * i + 100, false});
  timing.highlight.enabled = true;
  timing.highlight.spokenFill = {1, 0, 0, 1};
  timing.highlight.attack = 0;
  timing.highlight.comingOpacity = 0.25;
  return timing;
}

TEST(TitleRequestsTest, WordTimingLightsTheSpokenWordBeforeTheTitlesOwnAnimation) {
  rhv::project::TitleText title;
  title.text = u"one two three";
  title.animation.enabled = true;
  title.animation.preset = rhv::project::TitleAnimationType::WordPop;
  title.animation.unit = rhv::project::TitleUnit::Word;
  const rhv::project::CaptionWordTiming timing = SpokenWords();
  const std::vector<rhv::gfx::TitleTreatmentRun> runs =
      BuildTitleUnitStates(title, 1920, 1080, 150, kTitleSecond, &timing);
  const std::vector<rhv::project::TitleTextUnit> units =
      rhv::project::SplitTitleUnits(title.text, rhv::project::TitleUnit::Word);
  ASSERT_EQ(runs.size(), 3u);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(runs[1].begin, units[1].begin);
  EXPECT_EQ(runs[1].end, units[1].end);
  EXPECT_FLOAT_EQ(runs[1].tint, 1.0f);
  EXPECT_EQ(runs[1].colour, (rhv::gfx::TitleColor{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(runs[2].opacity, 0.25f);
  EXPECT_EQ(MakeTitleRenderRequest(title, 1920, 1080, 150, kTitleSecond, &timing).runs, runs);

  // Words that do not match the text leave the title to its own per-unit animation.
  title.text = u"one two three four";
  EXPECT_EQ(BuildTitleUnitStates(title, 1920, 1080, 150, kTitleSecond, &timing),
            BuildTitleUnitStates(title, 1920, 1080, 150, kTitleSecond, nullptr));
  EXPECT_EQ(BuildTitleUnitStates(title, 1920, 1080, 150, kTitleSecond, nullptr).size(), 4u);
}

TEST(TitleRequestsTest, DiagnosticSlatesFitTheirMessageToTheFrame) {
  struct Case {
    std::int32_t width, height;
    double fontSize;
  };
  const std::vector<Case> cases = {{640, 360, 19.8}, {3840, 2160, 110.0}, {200, 200, 18.0},
                                   {1920, 1080, 59.4}};
  MediaSlate slate;
  slate.heading = u"MEDIA OFFLINE";
  for (const Case& c : cases) {
    const rhv::project::TitleText t = MakeDiagnosticSlateTitle(slate, c.width, c.height);
    EXPECT_NEAR(t.fontSize, c.fontSize, 1e-9) << c.width;
    EXPECT_DOUBLE_EQ(t.boxWidth, c.width);
    EXPECT_DOUBLE_EQ(t.boxHeight, c.height);
    EXPECT_DOUBLE_EQ(t.paddingLeft, 0.08 * c.width);
    EXPECT_DOUBLE_EQ(t.paddingBottom, 0.08 * c.height);
  }
  rhv::project::TitleText t = MakeDiagnosticSlateTitle(slate, 640, 360);
  EXPECT_EQ(t.text, u"MEDIA OFFLINE");
  EXPECT_TRUE(t.bold);
  EXPECT_DOUBLE_EQ(t.lineHeight, 1.25);
  EXPECT_TRUE(t.backgroundEnabled);
  EXPECT_EQ(t.backgroundColor, (crl::Color{0, 0, 0, 1}));
  EXPECT_EQ(t.align, rhv::project::TextAlign::Center);
  slate.name = u"clip.mp4";
  slate.hint = u"Relink it.";
  t = MakeDiagnosticSlateTitle(slate, 640, 360);
  EXPECT_EQ(t.text, u"MEDIA OFFLINE\n\nclip.mp4\n\nRelink it.");
  slate.name.clear();
  EXPECT_EQ(MakeDiagnosticSlateTitle(slate, 640, 360).text, u"MEDIA OFFLINE\n\nRelink it.");
}

}  // namespace
}  // namespace rhv::engine
