#include "engine/builder/caption_layers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "project/captions/caption_effect_params.h"
#include "project/clips/testing/clip_builders.h"
#include "project/testing/document_fixtures.h"

namespace rhv::engine {
namespace {

using rhv::project::ClipKind;
using rhv::project::testing::Frames;

// The small project with captions switched on: a transcript clip over frames 0..100 on a
// transcript track whose words say "hello world" (frames 10..30) and, after a break at frame 50,
// "second line" (frames 50..70).
struct CaptionFixture : rhv::project::testing::SmallProject {
  std::uint64_t transcriptTrackId = 0;
  std::uint64_t transcriptClipId = 0;

  CaptionFixture() {
    rhv::project::Sequence& seq = *project.MutableSequence(sequenceId);
    transcriptTrackId = project.NextId();
    seq.AddTranscriptTrack(transcriptTrackId, u"T1");
    seq.Detach().captions.enabled = true;
    rhv::project::Clip clip =
        rhv::project::testing::FrameClip(project.NextId(), ClipKind::Transcript, 0, 100);
    clip.transcript.words = {{Frames(10), Frames(20), u"hello"},
                             {Frames(20), Frames(30), u"world"},
                             {Frames(50), Frames(60), u"second"},
                             {Frames(60), Frames(70), u"line"}};
    clip.transcript.breakTicks = {Frames(50)};
    transcriptClipId = clip.id;
    EXPECT_TRUE(seq.MutableTrack(transcriptTrackId)->InsertClip(clip));
  }

  ProgramFramePlan Build(std::int64_t frame, PlanBuildOptions options = {}) const {
    return BuildProgramFramePlan(project, Seq(), Frames(frame), options);
  }
  rhv::project::Sequence& MutableSeq() { return *project.MutableSequence(sequenceId); }
  // A project caption style that the sequence draws its captions in.
  rhv::project::CaptionStyle& UseStyle(rhv::project::CaptionStyle style = {}) {
    style.id = project.NextId();
    rhv::project::CaptionStyle& added = project.AddCaptionStyle(std::move(style));
    MutableSeq().Detach().captions.style = added.id;
    return *project.MutableCaptionStyle(added.id);
  }
  // A caption clip on a new video track above, over frames 0..100.
  std::uint64_t AddCaptionClip(std::uint64_t transcriptClip, std::uint64_t style = 0) {
    const std::uint64_t trackId = project.NextId();
    MutableSeq().AddVideoTrack(trackId, u"V2");
    rhv::project::Clip clip =
        rhv::project::testing::FrameClip(project.NextId(), ClipKind::Caption, 0, 100);
    clip.caption.transcriptClip = transcriptClip;
    clip.caption.style = style;
    EXPECT_TRUE(MutableSeq().MutableTrack(trackId)->InsertClip(clip));
    return clip.id;
  }
};

const ProgramLayer* CaptionLayerOf(const ProgramFramePlan& plan) {
  if (plan.layers.empty() || plan.layers.back().clip.id != kCaptionLayerClipId) return nullptr;
  return &plan.layers.back();
}

// A Captions effect in the default style that draws from the track (0: none).
rhv::project::Effect CaptionsEffect(std::uint64_t id, std::uint64_t track, bool enabled) {
  rhv::project::Effect effect;
  effect.id = id;
  effect.type = rhv::project::kCaptionsEffectType;
  effect.enabled = enabled;
  effect.params = rhv::project::DescribeCaptionStyleParameters(rhv::project::CaptionStyle(),
                                                               rhv::project::TranscriptRules());
  effect.FindParam(u"Source Track")->reference = track;
  return effect;
}

TEST(CaptionLayersTest, TheSequencesCaptionIsTheTopLayerWhileItsCueShows) {
  CaptionFixture f;
  const struct {
    std::int64_t frame;
    std::u16string text;  // empty: no caption layer
    std::int64_t cueStart;
  } cases[] = {
      {5, u"", 0},
      {10, u"hello world", 10},
      {29, u"hello world", 10},
      {55, u"second line", 50},
      {69, u"second line", 50},
      {95, u"", 0},
  };
  for (const auto& c : cases) {
    const ProgramFramePlan plan = f.Build(c.frame);
    const ProgramLayer* caption = CaptionLayerOf(plan);
    if (c.text.empty()) {
      EXPECT_EQ(caption, nullptr) << c.frame;
      continue;
    }
    ASSERT_NE(caption, nullptr) << c.frame;
    ASSERT_EQ(plan.layers.size(), 2u) << c.frame;
    EXPECT_EQ(caption->clip.title.text, c.text) << c.frame;
    EXPECT_EQ(caption->clip.timelineStart, Frames(c.cueStart)) << c.frame;
    EXPECT_GT(caption->clip.timelineDuration, 0) << c.frame;
    EXPECT_EQ(caption->isTitle, 1) << c.frame;
    EXPECT_EQ(caption->compositeKind, LayerCompositeKind::Generated) << c.frame;
    EXPECT_EQ(caption->clip.kind, ClipKind::Title) << c.frame;
    EXPECT_EQ(caption->clip.name, u"Captions") << c.frame;
    EXPECT_EQ(caption->clip.opacity.opacity.ValueAt(0), 100.0) << c.frame;
    EXPECT_FALSE(caption->captionWords) << c.frame;  // a plain style lights no words
  }
}

TEST(CaptionLayersTest, NoSequenceCaptionWithoutCaptionsOrAFrame) {
  {
    CaptionFixture f;
    PlanBuildOptions options;
    options.includeCaptions = false;
    EXPECT_EQ(CaptionLayerOf(f.Build(15, options)), nullptr);
  }
  {
    CaptionFixture f;
    f.MutableSeq().Detach().captions.enabled = false;
    EXPECT_EQ(CaptionLayerOf(f.Build(15)), nullptr);
  }
  {
    CaptionFixture f;
    f.MutableSeq().Detach().settings.width = 0;
    f.MutableSeq().Detach().settings.height = 0;
    EXPECT_EQ(CaptionLayerOf(f.Build(15)), nullptr);
  }
}

TEST(CaptionLayersTest, AHighlightingStyleCarriesTheShownWordsAndItsLook) {
  CaptionFixture f;
  rhv::project::CaptionStyle& style = f.UseStyle();
  style.highlight.enabled = true;
  style.highlight.spokenFill = {1, 0, 0, 1};
  style.opacity = 80;
  ProgramFramePlan plan = f.Build(22);
  const ProgramLayer* caption = CaptionLayerOf(plan);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->clip.opacity.opacity.ValueAt(0), 80.0);
  ASSERT_TRUE(caption->captionWords);
  const rhv::project::CaptionWordTiming& words = *caption->captionWords;
  EXPECT_EQ(words.clipId, f.transcriptClipId);
  ASSERT_EQ(words.words.size(), 2u);
  EXPECT_EQ(words.words[1].text, u"world");
  EXPECT_EQ(words.words[1].start, Frames(10));  // from the cue's start
  EXPECT_TRUE(words.timingUsable);
  EXPECT_EQ(words.highlight, style.highlight);
  EXPECT_EQ(words.fill, style.look.fill);
  EXPECT_EQ(words.frameDuration, Frames(1));

  // A one-word window shows the spoken word only, and carries only that word.
  style.window = rhv::project::CaptionWindow::Word;
  plan = f.Build(22);
  caption = CaptionLayerOf(plan);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->clip.title.text, u"world");
  ASSERT_TRUE(caption->captionWords);
  ASSERT_EQ(caption->captionWords->words.size(), 1u);
  EXPECT_EQ(caption->captionWords->words[0].text, u"world");
}

TEST(CaptionLayersTest, ACaptionClipShowsItsTranscriptClipsCueInItsOwnStyle) {
  CaptionFixture f;
  rhv::project::CaptionStyle half;
  half.opacity = 50;
  half.id = f.project.NextId();
  const std::uint64_t halfId = f.project.AddCaptionStyle(half).id;
  f.MutableSeq().Detach().captions.enabled = false;  // only the clip's caption
  const std::uint64_t captionClip = f.AddCaptionClip(f.transcriptClipId, halfId);
  const ProgramFramePlan plan = f.Build(55);
  ASSERT_EQ(plan.layers.size(), 2u);
  const ProgramLayer& layer = plan.layers[1];
  EXPECT_EQ(layer.clip.id, captionClip);
  EXPECT_EQ(layer.isTitle, 1);
  EXPECT_EQ(layer.compositeKind, LayerCompositeKind::Generated);
  EXPECT_EQ(layer.clip.title.text, u"second line");
  EXPECT_EQ(layer.clip.timelineStart, Frames(50));
  EXPECT_FLOAT_EQ(layer.transitionOpacity, 0.5f);
  EXPECT_EQ(f.Build(95).layers.size(), 1u);  // no cue there
}

TEST(CaptionLayersTest, ACaptionClipWithoutAUsableTranscriptClipAddsNothing) {
  const struct {
    const char* name;
    void (*change)(CaptionFixture&, std::uint64_t& transcriptClip);
  } cases[] = {
      {"deleted", [](CaptionFixture&, std::uint64_t& id) { id = 999999; }},
      {"not a transcript clip", [](CaptionFixture& f, std::uint64_t& id) { id = f.clipId; }},
      {"disabled clip", [](CaptionFixture& f,
                           std::uint64_t& id) { f.MutableSeq().MutableClip(id)->enabled = false; }},
      {"disabled track",
       [](CaptionFixture& f, std::uint64_t&) {
         f.MutableSeq().MutableTrack(f.transcriptTrackId)->Detach().enabled = false;
       }},
  };
  for (const auto& c : cases) {
    CaptionFixture f;
    f.MutableSeq().Detach().captions.enabled = false;
    std::uint64_t transcriptClip = f.transcriptClipId;
    c.change(f, transcriptClip);
    f.AddCaptionClip(transcriptClip);
    const ProgramFramePlan plan = f.Build(15);
    EXPECT_EQ(plan.layers.size(), 1u) << c.name;  // the video clip alone, no slate
  }
}

TEST(CaptionLayersTest, ACaptionsEffectBurnsItsCaptionOntoTheClipsLayer) {
  CaptionFixture f;
  f.MutableSeq().Detach().captions.enabled = false;
  rhv::project::Clip& clip = *f.MutableSeq().MutableClip(f.clipId);
  clip.effects.push_back(CaptionsEffect(301, f.transcriptTrackId, true));
  clip.effects.push_back(CaptionsEffect(302, 0, true));                     // no source
  clip.effects.push_back(CaptionsEffect(303, f.transcriptTrackId, false));  // disabled: ignored

  ProgramFramePlan plan = f.Build(15);
  ASSERT_EQ(plan.layers.size(), 1u);
  std::vector<CaptionOverlay> overlays = plan.layers[0].captionOverlays;
  ASSERT_EQ(overlays.size(), 2u);
  EXPECT_EQ(overlays[0].effectId, 301u);
  ASSERT_TRUE(overlays[0].text);
  EXPECT_EQ(overlays[0].text->text, u"hello world");
  EXPECT_EQ(overlays[0].time, Frames(15));
  EXPECT_EQ(overlays[0].cueStart, Frames(10));
  EXPECT_EQ(overlays[0].frameWidth, 1920);  // the media has no size of its own
  EXPECT_EQ(overlays[0].frameHeight, 1080);
  EXPECT_EQ(overlays[1].effectId, 302u);
  EXPECT_FALSE(overlays[1].text);
  EXPECT_EQ(overlays[1].opacityPercent, 100.0);

  // Outside every cue the overlay stays, without text; a media size frames the caption.
  f.project.MutableMediaAt(0).width = 640;
  f.project.MutableMediaAt(0).height = 360;
  plan = f.Build(40);
  ASSERT_EQ(plan.layers.size(), 1u);
  overlays = plan.layers[0].captionOverlays;
  ASSERT_EQ(overlays.size(), 2u);
  EXPECT_FALSE(overlays[0].text);
  EXPECT_EQ(overlays[0].frameWidth, 640);
  EXPECT_EQ(overlays[0].frameHeight, 360);
}

TEST(CaptionLayersTest, ACueStyleOverrideRestylesItsCueInTheSequencesCaptionOnly) {
  CaptionFixture f;
  rhv::project::TranscriptCueStyleOverride bold;
  bold.sourceStart = Frames(10);  // the first cue
  bold.hasBold = true;
  bold.bold = true;
  f.MutableSeq().MutableClip(f.transcriptClipId)->transcript.SetCueStyleOverride(bold);
  ASSERT_FALSE(rhv::project::CaptionStyle().look.bold);
  const struct {
    std::int64_t frame;
    bool bold;
  } cases[] = {{15, true}, {55, false}};
  for (const auto& c : cases) {
    const ProgramFramePlan plan = f.Build(c.frame);
    const ProgramLayer* caption = CaptionLayerOf(plan);
    ASSERT_NE(caption, nullptr) << c.frame;
    EXPECT_EQ(caption->clip.title.bold, c.bold) << c.frame;
  }

  // A Captions effect draws in its own style whatever the cue says.
  f.MutableSeq().Detach().captions.enabled = false;
  f.MutableSeq().MutableClip(f.clipId)->effects.push_back(
      CaptionsEffect(301, f.transcriptTrackId, true));
  const ProgramFramePlan plan = f.Build(15);
  ASSERT_EQ(plan.layers.size(), 1u);
  ASSERT_EQ(plan.layers[0].captionOverlays.size(), 1u);
  ASSERT_TRUE(plan.layers[0].captionOverlays[0].text);
  EXPECT_FALSE(plan.layers[0].captionOverlays[0].text->bold);
}

TEST(CaptionLayersTest, MakeCaptionLayerLaysOutAGivenText) {
  rhv::project::CaptionStyle style;
  style.opacity = 75;
  const ProgramLayer layer = MakeCaptionLayer(style, u"From a file", 100, 50, 1280, 720);
  EXPECT_EQ(layer.isTitle, 1);
  EXPECT_EQ(layer.clip.id, kCaptionLayerClipId);
  EXPECT_EQ(layer.clip.timelineStart, 100);
  EXPECT_EQ(layer.clip.timelineDuration, 50);
  EXPECT_EQ(layer.clip.title.text, u"From a file");
  EXPECT_EQ(layer.clip.opacity.opacity.ValueAt(0), 75.0);
  EXPECT_FALSE(layer.captionWords);
}

TEST(CaptionLayersTest, TheLineCacheKeepsTheLastFewSplitsWithinItsBudget) {
  // Each test runs on the main thread; a thread of its own starts from an empty cache.
  rhv::project::Transcript base;
  base.words = {{0, 10, u"a"}, {10, 20, u"b"}};
  rhv::project::TranscriptRules rules;
  const auto first = CachedTranscriptLines(base, rules);
  EXPECT_EQ(CachedTranscriptLines(base, rules), first);  // a hit hands back the same split
  rhv::project::TranscriptRules narrower = rules;
  narrower.charsPerLine = 10;
  EXPECT_NE(CachedTranscriptLines(base, narrower), first);

  for (int i = 0; i < 6; ++i) {
    rhv::project::Transcript other = base;
    other.words[0].text = std::u16string(1, static_cast<char16_t>(u'c' + i));
    CachedTranscriptLines(other, rules);
  }
  TranscriptLineCacheState state = CurrentTranscriptLineCache();
  EXPECT_EQ(state.entries, 4u);
  EXPECT_NE(CachedTranscriptLines(base, rules), first);  // evicted as the least recently used

  // A split estimated above the budget is made every time and never stored.
  rhv::project::Transcript huge;
  huge.words = {{0, 10, std::u16string(5000000, u'x')}};
  const auto once = CachedTranscriptLines(huge, rules);
  EXPECT_GT(EstimateTranscriptLinesBytes(huge, *once), 16777216u);
  state = CurrentTranscriptLineCache();
  EXPECT_EQ(state.entries, 4u);
  EXPECT_LE(state.bytes, 16777216u);
  EXPECT_NE(CachedTranscriptLines(huge, rules), once);
}

TEST(CaptionLayersTest, EachThreadSplitsIntoACacheOfItsOwn) {
  rhv::project::Transcript transcript;
  transcript.words = {{0, 10, u"own"}, {10, 20, u"cache"}};
  const rhv::project::TranscriptRules rules;
  const auto here = CachedTranscriptLines(transcript, rules);
  const TranscriptLineCacheState before = CurrentTranscriptLineCache();
  std::shared_ptr<const rhv::project::TranscriptLayout> there;
  TranscriptLineCacheState seen;
  std::thread worker([&] {
    there = CachedTranscriptLines(transcript, rules);
    seen = CurrentTranscriptLineCache();
  });
  worker.join();
  EXPECT_NE(there, here);  // split again there, never shared
  EXPECT_EQ(there->lines, here->lines);
  EXPECT_EQ(seen.entries, 1u);
  EXPECT_EQ(CurrentTranscriptLineCache().entries, before.entries);
  EXPECT_EQ(CurrentTranscriptLineCache().bytes, before.bytes);
}

}  // namespace
}  // namespace rhv::engine
