#include "engine/previews/render_plan_key.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "platform/testing/temp_folder.h"
#include "project/testing/document_fixtures.h"

namespace rhv::media {
namespace {

using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::Project;
using rhv::project::TrackKind;
using rhv::project::testing::Frames;

// Two 100-frame clips A and B one after the other, cut into four 50-frame segments; segments 0
// and 1 show A, 2 and 3 show B.
struct KeyedProject : rhv::project::testing::SmallProject {
  std::uint64_t clipB = 0;

  KeyedProject() { clipB = AddClip(videoTrackId, 100, 100); }

  Clip& MutableClip(std::uint64_t id) {
    return *project.MutableSequence(sequenceId)->MutableClip(id);
  }

  std::vector<RenderPlanKey> Keys(std::int32_t width = 0, std::int32_t height = 0,
                                  std::function<bool()> canceled = {},
                                  bool graphicsBaked = false) const {
    FileIdentityCache identities;
    NestedKeyMemo nested;
    const auto& tracks = Seq().TracksOfKind(TrackKind::Video);
    std::vector<RenderPlanKey> keys;
    for (std::int64_t s = 0; s < 4; ++s) {
      const std::int64_t a = Frames(50 * s);
      const std::int64_t b = Frames(50 * (s + 1));
      TransitionRanges ranges;
      for (const auto& track : tracks)
        ranges.push_back(track.TransitionRangeBetween(a, b));
      keys.push_back(ComputeSegmentKey(project, Seq(), a, b, tracks, ranges, identities, nested,
                                       canceled, width, height, graphicsBaked));
    }
    return keys;
  }
};

std::string Changed(const std::vector<RenderPlanKey>& before,
                    const std::vector<RenderPlanKey>& after) {
  std::string changed;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed += static_cast<char>('0' + i);
  }
  return changed;
}

void SetFileTimes(const std::filesystem::path& path, std::int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(RenderPlanKey, GoldenKeysOfTheFixtureStayFrozen) {
  // Preview files on disk are named after these; a change here orphans every user's previews.
  const KeyedProject fixture;
  const std::vector<RenderPlanKey> keys = fixture.Keys();
  std::vector<std::string> text;
  for (const auto& key : keys)
    text.push_back(FormatRenderPlanKey(key));
  EXPECT_EQ(text, (std::vector<std::string>{
                      "ec84a81d1e0651bce5f37eb27031f17a", "33ed530490ed43d594e699ca19cf2ca7",
                      "6bf1fbc610bd53fe24d070506d29a05f", "e47316c91c4d96349e8e742a229bbcf5"}));
}

TEST(RenderPlanKey, EditsChangeExactlyTheKeysOfTheSegmentsTheyShow) {
  struct Edit {
    const char* what;
    std::function<void(KeyedProject&)> apply;
    const char* changed;  // the segments whose keys change
  };
  const Edit edits[] = {
      {"clip A renamed", [](KeyedProject& p) { p.MutableClip(p.clipId).name = u"A2"; }, "01"},
      {"clip B disabled", [](KeyedProject& p) { p.MutableClip(p.clipB).enabled = false; }, "23"},
      {"clip B given a linked group and a label colour",
       [](KeyedProject& p) {
         p.MutableClip(p.clipB).linkGroupId = 9;
         p.MutableClip(p.clipB).labelColor = 3;
       },
       ""},
      {"opacity of A keyed in its second half",
       [](KeyedProject& p) {
         p.MutableClip(p.clipId).opacity.opacity.SetKeyValue(Frames(70), 50, {});
       },
       "01"},
      {"two keys of A inside segment 1, governing segment 0's end",
       [](KeyedProject& p) {
         auto& curve = p.MutableClip(p.clipId).opacity.opacity;
         curve.SetKeyValue(Frames(60), 50, {});
         curve.SetKeyValue(Frames(80), 60, {});
       },
       "01"},
      {"the sequence's video track disabled",
       [](KeyedProject& p) {
         p.project.MutableSequence(p.sequenceId)->MutableTrack(p.videoTrackId)->Detach().enabled =
             false;
       },
       "0123"},
      {"the sequence's audio track muted",
       [](KeyedProject& p) {
         p.project.MutableSequence(p.sequenceId)->MutableTrack(p.audioTrackId)->Detach().muted =
             true;
       },
       ""},
      {"the media file's name changed",
       [](KeyedProject& p) { p.project.MutableMedia(p.mediaId)->name = u"renamed"; }, "0123"},
      {"the media's label colour, which no picture shows",
       [](KeyedProject& p) { p.project.MutableMedia(p.mediaId)->labelColor = 4; }, ""},
      {"clip B moved one frame later",
       [](KeyedProject& p) {
         Clip& clip = p.MutableClip(p.clipB);
         clip.timelineStart += Frames(1);
       },
       "23"},
  };
  for (const Edit& edit : edits) {
    KeyedProject fixture;
    const auto before = fixture.Keys();
    edit.apply(fixture);
    EXPECT_EQ(Changed(before, fixture.Keys()), edit.changed) << edit.what;
  }
}

TEST(RenderPlanKey, AnEffectWithoutVisibleResultInTheSegmentDoesNotCount) {
  KeyedProject fixture;
  auto blur = rhv::project::MakeEffect(rhv::project::ToEffectType(1), fixture.project.NextId());
  blur.FindParam(u"Radius")->value.SetConstant(0.0);
  ASSERT_TRUE(rhv::project::IsEffectNeutralAt(blur, 0));
  fixture.MutableClip(fixture.clipId).effects.push_back(blur);
  const auto before = fixture.Keys();
  // Its other parameters do not matter while it shows nothing.
  fixture.MutableClip(fixture.clipId).effects[0].FindParam(u"Extend Edges")->value.SetConstant(1);
  EXPECT_EQ(Changed(before, fixture.Keys()), "");
  // A key inside segment 1 makes it matter there, and only there.
  fixture.MutableClip(fixture.clipId)
      .effects[0]
      .FindParam(u"Radius")
      ->value.SetKeyValue(Frames(60), 0.0, {});
  EXPECT_EQ(Changed(before, fixture.Keys()), "1");
  // Visible everywhere: every segment of A.
  auto& radius = fixture.MutableClip(fixture.clipId).effects[0].FindParam(u"Radius")->value;
  radius = rhv::project::Curve(12.0);
  EXPECT_EQ(Changed(before, fixture.Keys()), "01");
}

TEST(RenderPlanKey, RenderSizeAndPreviewOptions) {
  const KeyedProject fixture;
  const auto plain = fixture.Keys();
  EXPECT_EQ(fixture.Keys(1920, 1080), plain) << "the sequence's own size feeds nothing";
  EXPECT_EQ(Changed(plain, fixture.Keys(960, 540)), "0123");

  struct Case {
    bool hardwareDecode;
    std::int32_t encoding;
    bool plain;
  };
  const Case cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}, {false, 2, false}};
  std::vector<RenderPlanKey> variants;
  for (const Case& c : cases) {
    const RenderPlanKey key = ApplyPreviewRenderOptions(plain[0], c.hardwareDecode, c.encoding);
    EXPECT_EQ(key == plain[0], c.plain) << c.hardwareDecode << " " << c.encoding;
    for (const auto& other : variants)
      EXPECT_NE(key, other);
    variants.push_back(key);
  }
}

TEST(RenderPlanKey, SourceFilesOnDiskTakePart) {
  crl::platform::testing::TempFolder folder("rhv-plan-key");
  ASSERT_FALSE(folder.path().empty());
  const auto source = folder / "a.mov";
  const auto optimized = folder / "a-optimized.mov";
  std::ofstream(source) << "frames";
  SetFileTimes(source, 1000000);

  KeyedProject fixture;
  fixture.project.MutableMedia(fixture.mediaId)->path = source.u16string();
  const auto before = fixture.Keys();
  SetFileTimes(source, 2000000);
  EXPECT_EQ(Changed(before, fixture.Keys()), "0123") << "a touched source";

  // The optimized copy is decoded when ready: its identity counts, and a new copy changes keys.
  std::ofstream(optimized) << "intra";
  SetFileTimes(optimized, 1000000);
  auto* media = fixture.project.MutableMedia(fixture.mediaId);
  media->optimizedPath = optimized.u16string();
  media->optimizedState = rhv::project::OptimizedMediaState::Ready;
  const auto withCopy = fixture.Keys();
  SetFileTimes(optimized, 3000000);
  EXPECT_EQ(Changed(withCopy, fixture.Keys()), "0123") << "a replaced optimized copy";

  // A missing source still gives keys, and its coming into existence changes them.
  media->optimizedState = rhv::project::OptimizedMediaState::NotRequested;
  media->path = (folder / "later.mov").u16string();
  const auto missing = fixture.Keys();
  for (const auto& key : missing)
    EXPECT_FALSE(key.IsEmpty());
  std::ofstream(folder / "later.mov") << "now";
  EXPECT_EQ(Changed(missing, fixture.Keys()), "0123");
}

TEST(RenderPlanKey, NestedSequencesAreWalkedOverTheirShownRangeOnce) {
  KeyedProject fixture;
  Project& project = fixture.project;
  const std::uint64_t inner = rhv::project::testing::AddPlainSequence(project, u"Inner");
  const std::uint64_t innerTrack = rhv::project::testing::VideoTrackOf(project, inner);
  // Inner: one clip at 0-100 and one at 100-200.
  Clip first =
      rhv::project::testing::FrameClip(project.NextId(), ClipKind::Video, 0, 100, fixture.mediaId);
  Clip second = rhv::project::testing::FrameClip(project.NextId(), ClipKind::Video, 100, 100,
                                                 fixture.mediaId);
  ASSERT_TRUE(project.MutableSequence(inner)->MutableTrack(innerTrack)->InsertClip(first));
  ASSERT_TRUE(project.MutableSequence(inner)->MutableTrack(innerTrack)->InsertClip(second));
  // Clip B becomes a nested clip showing the inner sequence's first 100 frames.
  Clip& nested = fixture.MutableClip(fixture.clipB);
  nested.kind = ClipKind::Nested;
  nested.sourceId = inner;
  const auto before = fixture.Keys();

  project.MutableSequence(inner)->MutableClip(second.id)->name = u"unseen";
  EXPECT_EQ(Changed(before, fixture.Keys()), "") << "outside the shown source range";
  project.MutableSequence(inner)->MutableClip(first.id)->name = u"seen";
  EXPECT_EQ(Changed(before, fixture.Keys()), "23");

  // A sequence that nests itself contributes its clip fields only, with no second walk.
  fixture.MutableClip(fixture.clipB).sourceId = fixture.sequenceId;
  for (const auto& key : fixture.Keys())
    EXPECT_FALSE(key.IsEmpty());
}

// Generated clips count only in previews that bake them in; then what they draw counts.
TEST(RenderPlanKey, GeneratedClipsCountWhenBakedIn) {
  KeyedProject fixture;
  Project& project = fixture.project;
  auto& sequence = *project.MutableSequence(fixture.sequenceId);
  const std::uint64_t upper = project.NextId();
  sequence.AddVideoTrack(upper, u"V2");
  rhv::project::CaptionStyle style;
  style.id = project.NextId();
  style.name = u"Lower third";
  const std::uint64_t styleId = project.AddCaptionStyle(style).id;
  // A title over segment 1, a caption over segment 2 (its transcript clip is gone).
  Clip title = rhv::project::testing::FrameClip(project.NextId(), ClipKind::Title, 50, 50, 0);
  Clip caption = rhv::project::testing::FrameClip(project.NextId(), ClipKind::Caption, 100, 50, 0);
  caption.caption.style = styleId;
  ASSERT_TRUE(sequence.MutableTrack(upper)->InsertClip(title));
  ASSERT_TRUE(sequence.MutableTrack(upper)->InsertClip(caption));
  const auto baked = [&] { return fixture.Keys(0, 0, {}, true); };
  const auto plain = fixture.Keys();
  const auto bakedBefore = baked();
  EXPECT_EQ(Changed(plain, bakedBefore), "0123") << "baking is part of every key";

  struct Edit {
    const char* what;
    std::function<void()> apply;
    const char* changedBaked;
  };
  const Edit edits[] = {
      {"the title's text", [&] { fixture.MutableClip(title.id).title.text = u"Chapter two"; }, "1"},
      {"the caption style renamed", [&] { project.MutableCaptionStyle(styleId)->name = u"Lower"; },
       ""},
      {"the caption style's font size",
       [&] { project.MutableCaptionStyle(styleId)->fontSizeFraction = 0.05; }, "2"},
  };
  for (const Edit& edit : edits) {
    const auto before = baked();
    const auto plainBefore = fixture.Keys();
    edit.apply();
    EXPECT_EQ(Changed(before, baked()), edit.changedBaked) << edit.what;
    EXPECT_EQ(Changed(plainBefore, fixture.Keys()), "") << edit.what << " without baking";
  }
}

TEST(RenderPlanKey, CancelingGivesNoKey) {
  const KeyedProject fixture;
  for (const auto& key : fixture.Keys(0, 0, [] { return true; })) {
    EXPECT_EQ(key, (RenderPlanKey{}));
  }
}

}  // namespace
}  // namespace rhv::media
