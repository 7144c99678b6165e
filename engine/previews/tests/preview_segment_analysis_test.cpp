#include "engine/previews/preview_segment_analysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "media/previews/effect_cost_factor.h"
#include "project/records/transition.h"
#include "project/testing/document_fixtures.h"

namespace rhv::media {
namespace {

using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::testing::Frames;
using rhv::project::testing::kSecond;

// The small project with its one 100-frame clip stretched or changed as each test needs.
struct AnalysisProject : rhv::project::testing::SmallProject {
  Clip& MutableClip(std::uint64_t id) {
    return *project.MutableSequence(sequenceId)->MutableClip(id);
  }

  std::uint64_t AddUpperTrack() {
    const std::uint64_t id = project.NextId();
    project.MutableSequence(sequenceId)->AddVideoTrack(id, u"V2");
    return id;
  }

  std::uint64_t Insert(std::uint64_t trackId, ClipKind kind, std::int64_t start,
                       std::int64_t length) {
    Clip clip = rhv::project::testing::FrameClip(project.NextId(), kind, start, length,
                                                 kind == ClipKind::Video ? mediaId : 0);
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(trackId)->InsertClip(clip));
    return clip.id;
  }

  PlaybackPreviewIndex Build(TimelinePreviewAnalysisOptions options = {}) const {
    return BuildTimelinePreviewMap(project, sequenceId, options);
  }
};

std::vector<std::int64_t> Starts(const PlaybackPreviewIndex& map) {
  std::vector<std::int64_t> starts;
  for (const auto& segment : map.segments) starts.push_back(segment.start);
  if (!map.segments.empty()) starts.push_back(map.segments.back().end);
  return starts;
}

std::string States(const PlaybackPreviewIndex& map) {
  std::string states;
  for (const auto& segment : map.segments) states += static_cast<char>('0' + segment.state);
  return states;
}

class PreviewSegmentAnalysisTest : public ::testing::Test {
 protected:
  void TearDown() override { SetEffectCostFactor(4.0); }
  AnalysisProject p_;
};

TEST_F(PreviewSegmentAnalysisTest, CutsAtTheStepClipEndsAndKeysSnappedToFrames) {
  // A 25 s still clip: the step alone cuts it at 10 s and 20 s.
  p_.MutableClip(p_.clipId).SetTimelineDuration(25 * kSecond, true, {25, 1});
  EXPECT_EQ(Starts(p_.Build()), (std::vector<std::int64_t>{0, 10 * kSecond, 20 * kSecond,
                                                            25 * kSecond}));

  // A step off the frame grid snaps to the nearest frame start, halfway going later; a key
  // beyond the clip's end (but inside the sequence) cuts too, and two cuts snapping to one
  // frame make one.
  p_.Insert(p_.videoTrackId, ClipKind::Video, 700, 100);  // the sequence now lasts 32 s
  Clip& clip = p_.MutableClip(p_.clipId);
  clip.opacity.opacity.keys.push_back({Frames(650) + kSecond / 100, 50.0});  // to 650
  clip.motion.scale.keys.push_back({Frames(300) + 10, 100.0});               // to 300
  clip.motion.scale.keys.push_back({Frames(301) - 10, 100.0});               // to 301
  TimelinePreviewAnalysisOptions options;
  options.cutStep = Frames(300) + Frames(1) / 2;  // halfway: 301, then 601 exactly
  EXPECT_EQ(Starts(p_.Build(options)),
            (std::vector<std::int64_t>{0, Frames(300), Frames(301), Frames(601), Frames(625),
                                       Frames(650), Frames(700), Frames(800)}));
}

TEST_F(PreviewSegmentAnalysisTest, SegmentsTileTheSequenceAndCarryWhatARenderNeeds) {
  auto& settings = p_.project.MutableSequence(p_.sequenceId)->Detach().settings;
  settings.blendSpace = rhv::project::BlendSpace::Gamma;
  TimelinePreviewAnalysisOptions options;
  options.width = 960;
  options.height = 540;
  options.graphicsBaked = true;
  const PlaybackPreviewIndex map = p_.Build(options);
  EXPECT_EQ(map.sequenceId, p_.sequenceId);
  ASSERT_EQ(map.segments.size(), 1u);
  const PlaybackPreviewSegment& segment = map.segments[0];
  EXPECT_EQ(segment.sequenceId, p_.sequenceId);
  EXPECT_EQ(segment.end, Frames(100));
  EXPECT_EQ(segment.width, 960);
  EXPECT_EQ(segment.height, 540);
  EXPECT_EQ(segment.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(segment.color, PreviewFileColor());
  EXPECT_EQ(segment.blendSpace, 1);
  EXPECT_EQ(segment.ownFlag, 1);
  EXPECT_FALSE(SegmentKey(segment).IsEmpty());
  EXPECT_TRUE(segment.path.empty());
}

TEST_F(PreviewSegmentAnalysisTest, RecommendsWhatCannotPlayLiveInHalfAFrame) {
  using Options = TimelinePreviewAnalysisOptions;
  const auto reverse = [](AnalysisProject& p) { p.MutableClip(p.clipId).speed.reverse = true; };
  struct Case {
    const char* what;
    std::function<void(AnalysisProject&, Options&)> apply;
    double factor;
    const char* states;
  };
  // At 25 fps half a frame is 20 ms. Decoding a 1920 × 1080 clip backwards costs
  // 5 × 2.0736 = 10.368 units.
  const Case cases[] = {
      {"a plain clip", [](AnalysisProject&, Options&) {}, 512.0, "0"},
      {"a plain clip rendered everywhere",
       [](AnalysisProject&, Options& o) { o.renderOptions.renderEverywhere = true; }, 4.0, "1"},
      {"reversed, 19.7 ms", [&](AnalysisProject& p, Options&) { reverse(p); }, 1.9, "0"},
      {"reversed, 20.7 ms", [&](AnalysisProject& p, Options&) { reverse(p); }, 2.0, "1"},
      {"reversed at half size, 10.4 ms",
       [&](AnalysisProject& p, Options& o) {
         reverse(p);
         o.width = 960;
         o.height = 540;
       },
       4.0, "0"},
      {"reversed frozen frame",
       [&](AnalysisProject& p, Options&) {
         reverse(p);
         p.MutableClip(p.clipId).freezeFrame = true;
       },
       4.0, "0"},
      {"reversed still image",
       [&](AnalysisProject& p, Options&) {
         reverse(p);
         p.project.MutableMedia(p.mediaId)->stillImage = true;
       },
       4.0, "0"},
      {"reversed from its optimized copy",
       [&](AnalysisProject& p, Options&) {
         reverse(p);
         auto* media = p.project.MutableMedia(p.mediaId);
         media->optimizedState = rhv::project::OptimizedMediaState::Ready;
         media->optimizedPath = u"/proxies/a.mov";
       },
       4.0, "0"},
      {"two stacked clips",
       [](AnalysisProject& p, Options&) { p.Insert(p.AddUpperTrack(), ClipKind::Video, 0, 100); },
       512.0, "1"},
      {"two stacked clips, the upper one disabled",
       [](AnalysisProject& p, Options&) {
         p.MutableClip(p.Insert(p.AddUpperTrack(), ClipKind::Video, 0, 100)).enabled = false;
       },
       512.0, "0"},
      {"two stacked clips, the upper track disabled",
       [](AnalysisProject& p, Options&) {
         const std::uint64_t upper = p.AddUpperTrack();
         p.Insert(upper, ClipKind::Video, 0, 100);
         p.project.MutableSequence(p.sequenceId)->MutableTrack(upper)->Detach().enabled = false;
       },
       512.0, "0"},
      {"an adjustment clip",
       [](AnalysisProject& p, Options&) {
         p.Insert(p.AddUpperTrack(), ClipKind::Adjustment, 0, 100);
       },
       512.0, "1"},
      {"a title drawn live", [](AnalysisProject& p, Options&) {
         p.Insert(p.AddUpperTrack(), ClipKind::Title, 20, 50);
       },
       512.0, "0"},
      {"a graphic baked in, 0.6 × 2.0736 units, 19.9 ms",
       [](AnalysisProject& p, Options& o) {
         p.Insert(p.AddUpperTrack(), ClipKind::Graphic, 0, 100);
         o.graphicsBaked = true;
       },
       16.0, "0"},
      {"a graphic baked in, 21.2 ms",
       [](AnalysisProject& p, Options& o) {
         p.Insert(p.AddUpperTrack(), ClipKind::Graphic, 0, 100);
         o.graphicsBaked = true;
       },
       17.0, "1"},
      {"a transition covering the middles of the two segments around its cut",
       [](AnalysisProject& p, Options&) {
         p.Insert(p.videoTrackId, ClipKind::Video, 100, 100);
         rhv::project::Transition transition;
         transition.id = p.project.NextId();
         transition.type = 1;
         transition.cutPoint = Frames(100);
         transition.duration = Frames(10);
         ASSERT_TRUE(p.project.MutableSequence(p.sequenceId)
                         ->MutableTrack(p.videoTrackId)
                         ->PlaceTransition(transition));
       },
       512.0, "0110"},
  };
  for (const Case& c : cases) {
    AnalysisProject p;
    Options options;
    c.apply(p, options);
    ASSERT_TRUE(SetEffectCostFactor(c.factor));
    EXPECT_EQ(States(p.Build(options)), c.states) << c.what;
  }
}

TEST_F(PreviewSegmentAnalysisTest, GeneratedClipsTakePartOnlyWhenBakedIn) {
  const std::uint64_t upper = p_.AddUpperTrack();
  const PlaybackPreviewIndex before = p_.Build();
  p_.Insert(upper, ClipKind::Title, 20, 50);
  const PlaybackPreviewIndex plain = p_.Build();
  ASSERT_EQ(Starts(plain), Starts(before)) << "no cut points";
  EXPECT_EQ(SegmentKey(plain.segments[0]), SegmentKey(before.segments[0])) << "no key input";
  TimelinePreviewAnalysisOptions options;
  options.graphicsBaked = true;
  const PlaybackPreviewIndex baked = p_.Build(options);
  EXPECT_EQ(Starts(baked),
            (std::vector<std::int64_t>{0, Frames(20), Frames(70), Frames(100)}));
  for (const auto& segment : baked.segments) {
    EXPECT_NE(SegmentKey(segment), SegmentKey(before.segments[0]));
  }
}

TEST_F(PreviewSegmentAnalysisTest, RenderOptionsOtherThanTheDefaultsChangeEveryKey) {
  const RenderPlanKey plain = SegmentKey(p_.Build().segments.at(0));
  TimelinePreviewAnalysisOptions options;
  options.renderOptions.encoding = 2;
  const RenderPlanKey lossless = SegmentKey(p_.Build(options).segments.at(0));
  options.renderOptions.encoding = 0;
  options.renderOptions.hardwareDecode = false;
  const RenderPlanKey software = SegmentKey(p_.Build(options).segments.at(0));
  EXPECT_NE(plain, lossless);
  EXPECT_NE(plain, software);
  EXPECT_NE(lossless, software);
  options.renderOptions = {};
  options.renderOptions.renderEverywhere = true;
  EXPECT_EQ(SegmentKey(p_.Build(options).segments.at(0)), plain);
}

TEST_F(PreviewSegmentAnalysisTest, NothingToPlanGivesNoSegments) {
  int asked = 0;
  TimelinePreviewAnalysisOptions options;
  options.cancel = [&] { return ++asked > 3; };
  p_.MutableClip(p_.clipId).SetTimelineDuration(60 * kSecond, true, {25, 1});
  EXPECT_TRUE(p_.Build(options).segments.empty()) << "canceled";
  EXPECT_TRUE(BuildTimelinePreviewMap(p_.project, 999999, {}).segments.empty());
  rhv::project::testing::SmallProject empty;
  empty.project.MutableSequence(empty.sequenceId)
      ->MutableTrack(empty.videoTrackId)
      ->RemoveClip(empty.clipId);
  options.cancel = {};
  options.renderOptions.renderEverywhere = true;
  const PlaybackPreviewIndex map = BuildTimelinePreviewMap(empty.project, empty.sequenceId, options);
  EXPECT_TRUE(map.segments.empty());
  EXPECT_EQ(map.sequenceId, empty.sequenceId);
  EXPECT_EQ(map.ownFlag, 1);
}

TEST_F(PreviewSegmentAnalysisTest, MaskCostFollowsWhetherTheMaskMoves) {
  Clip clip;
  auto mask = [&](std::uint64_t id) -> rhv::project::Mask& {
    clip.masks.emplace_back(rhv::project::MaskShape::Ellipse, id, 100 + id);
    return clip.masks.back();
  };
  mask(1);
  mask(2).enabled = false;
  mask(3).enabled = false;
  clip.masks.back().optionCurves[u"Enabled"] = rhv::project::Curve{0.0};
  mask(4).feather.keys.push_back({0, 1.0});
  mask(5).contours.front().blur.keys.push_back({0, 1.0});
  mask(6).optionCurves[u"Invert"].keys.push_back({0, 1.0});
  const struct {
    std::uint64_t id;
    double cost;
  } cases[] = {{1, 0.008}, {2, 0.0}, {3, 0.008}, {4, 0.035}, {5, 0.035}, {6, 0.035}, {7, 0.0}};
  for (const auto& c : cases) EXPECT_EQ(MaskCost(clip, c.id), c.cost) << c.id;

  // A mask adds its cost only to an effect that draws something; an alpha mask always.
  clip.alphaMaskId = 4;
  EXPECT_EQ(EffectsCost(clip, 0), 0.035);
  EXPECT_TRUE(HasActiveEffects(clip, 0));
}

TEST_F(PreviewSegmentAnalysisTest, GeneratedContentCostsWhileItAnimates) {
  Clip title;
  title.kind = ClipKind::Title;
  title.timelineDuration = Frames(100);
  auto& animation = title.title.animation;
  EXPECT_EQ(GeneratedContentCost(p_.project, title, 0), 0.008) << "not animated";
  animation.enabled = true;
  const struct {
    std::int64_t begin, end, entrance, tick;
    double cost;
  } cases[] = {
      {Frames(10), Frames(20), 0, Frames(9), 0.008},
      {Frames(10), Frames(20), 0, Frames(10), 0.6},
      {Frames(10), Frames(20), Frames(50), Frames(20), 0.008},  // the end wins
      {Frames(10), 0, Frames(5), Frames(14), 0.6},
      {Frames(10), 0, Frames(5), Frames(15), 0.008},
      {Frames(10), 0, 0, Frames(99), 0.6},  // until the clip's end
      {Frames(10), 0, 0, Frames(100), 0.008},
  };
  for (const auto& c : cases) {
    animation.begin = c.begin;
    animation.end = c.end;
    animation.entranceDuration = c.entrance;
    EXPECT_EQ(GeneratedContentCost(p_.project, title, c.tick), c.cost) << c.tick;
  }
  Clip caption;
  caption.kind = ClipKind::Caption;
  rhv::project::CaptionStyle style;
  style.id = p_.project.NextId();
  style.highlight.enabled = true;
  caption.caption.style = p_.project.AddCaptionStyle(style).id;
  EXPECT_EQ(GeneratedContentCost(p_.project, caption, 0), 0.6);
  caption.caption.style = 0;
  EXPECT_EQ(GeneratedContentCost(p_.project, caption, 0), 0.008);
}

TEST_F(PreviewSegmentAnalysisTest, MegapixelsAreCappedByTheDecodedSource) {
  const Clip& clip = *p_.FindClip(p_.clipId);
  EXPECT_EQ(ClipMegapixels(p_.project, clip, 0, 1080), 0.0);
  EXPECT_EQ(ClipMegapixels(p_.project, clip, 1920, 1080), 2.0736);
  auto* media = p_.project.MutableMedia(p_.mediaId);
  media->width = 1280;
  media->height = 720;
  EXPECT_EQ(ClipMegapixels(p_.project, clip, 1920, 1080), 0.9216);
  media->optimizedState = rhv::project::OptimizedMediaState::Ready;
  media->optimizedPath = u"/proxies/a.mov";
  media->optimizedWidth = 640;
  media->optimizedHeight = 360;
  EXPECT_EQ(ClipMegapixels(p_.project, clip, 1920, 1080), 0.2304);
}

TEST(PlaybackPreviewFind, AtASegmentsEndFindsTheNextOne) {
  // The files exist: the test binary itself stands in for them.
  const std::u16string file = u"/proc/self/exe";
  PlaybackPreviewIndex map;
  for (std::int64_t start : {0, 10, 20}) {
    PlaybackPreviewSegment& segment = map.segments.emplace_back();
    segment.start = start;
    segment.end = start + 10;
    segment.state = kPlaybackPreviewReady;
    segment.path = file;
  }
  map.segments[2].path.clear();
  EXPECT_EQ(map.Find(9), &map.segments[0]);
  EXPECT_EQ(map.Find(10), &map.segments[1]);
  EXPECT_EQ(map.Find(20), nullptr) << "no file";
  EXPECT_EQ(map.Find(30), nullptr);
}

}  // namespace
}  // namespace rhv::media
