#include <gtest/gtest.h>

#include "project/model/project.h"
#include "project/model/tests/project_fixture.h"

namespace rhv::project {
namespace {

using testing::AddMediaAt;
using testing::AddPlainSequence;
using testing::AppendClip;
using testing::kSecond;

std::uint64_t Nest(Project& project, std::uint64_t parent, std::uint64_t child,
                   ClipKind kind = ClipKind::Nested) {
  const std::uint64_t track = kind == ClipKind::Audio ? testing::AudioTrackOf(project, parent)
                                                      : testing::VideoTrackOf(project, parent);
  return AppendClip(project, parent, track, kind, child);
}

TEST(ProjectQueriesTest, NestingDepthIsLimitedToNineSequences) {
  Project project;
  std::vector<std::uint64_t> chain;
  for (int i = 0; i < 10; ++i)
    chain.push_back(AddPlainSequence(project, u"s"));
  for (int i = 0; i + 1 < 9; ++i)
    Nest(project, chain[i], chain[i + 1]);
  EXPECT_TRUE(project.NestingIsValid(0, 0));
  EXPECT_FALSE(project.CanNestSequence(chain[9], chain[0]));
  EXPECT_TRUE(project.CanNestSequence(chain[9], chain[1]));
  EXPECT_FALSE(project.CanNestSequence(chain[8], chain[0]));  // a loop
  EXPECT_FALSE(project.CanNestSequence(chain[1], chain[1]));
  EXPECT_FALSE(project.CanNestSequence(chain[1], 0));
  EXPECT_FALSE(project.NestingIsValid(chain[1], 0));
  EXPECT_FALSE(project.NestingIsValid(chain[1], 999));
  Nest(project, chain[9], chain[0]);
  EXPECT_FALSE(project.NestingIsValid(0, 0));
}

TEST(ProjectQueriesTest, ALongChainFromAFileIsRefusedWithoutDeepRecursion) {
  Project project;
  std::vector<std::uint64_t> chain;
  for (int i = 0; i < 300; ++i)
    chain.push_back(AddPlainSequence(project, u"s"));
  for (int i = 0; i + 1 < 300; ++i)
    Nest(project, chain[i], chain[i + 1]);
  EXPECT_FALSE(project.NestingIsValid(0, 0));
}

TEST(ProjectQueriesTest, AudioClipsOfSequencesCountAsNesting) {
  Project project;
  const std::uint64_t a = AddPlainSequence(project, u"a");
  const std::uint64_t b = AddPlainSequence(project, u"b");
  const std::uint64_t media = AddMediaAt(project, u"/m.wav");
  Nest(project, a, b, ClipKind::Audio);
  Nest(project, b, media, ClipKind::Audio);
  EXPECT_FALSE(project.CanNestSequence(b, a));
  const std::vector<SequenceUse> uses = project.SequenceUses(b);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(uses[0], (SequenceUse{a, u"a", 1}));
  EXPECT_TRUE(project.SequenceUses(a).empty());
  EXPECT_TRUE(project.SequenceUses(0).empty());
  EXPECT_TRUE(project.SequenceUses(media).empty());
}

TEST(ProjectQueriesTest, CheckNestedSource) {
  Project project;
  const std::uint64_t main = AddPlainSequence(project, u"main");
  const std::uint64_t source = AddPlainSequence(project, u"source");
  const std::uint64_t media = AddMediaAt(project, u"/m.mov");
  AppendClip(project, source, testing::VideoTrackOf(project, source), ClipKind::Video, media);
  const Sequence& sequence = *project.FindSequence(main);
  struct Case {
    ClipKind kind;
    std::uint64_t sourceId;
    std::int64_t sourceOut, recorded;
    NestedSourceState expected;
  };
  const Case cases[] = {
      {ClipKind::Nested, 0, kSecond, 0, NestedSourceState::kNotNested},
      {ClipKind::Video, media, kSecond, 0, NestedSourceState::kNotNested},
      {ClipKind::Audio, media, kSecond, 0, NestedSourceState::kNotNested},
      {ClipKind::Nested, main, kSecond, 0, NestedSourceState::kNotNested},
      {ClipKind::Nested, 999, kSecond, 0, NestedSourceState::kMissing},
      {ClipKind::Nested, source, kSecond / 2, 0, NestedSourceState::kMatches},
      {ClipKind::Audio, source, kSecond, kSecond, NestedSourceState::kMatches},
      {ClipKind::Nested, source, 2 * kSecond, 0, NestedSourceState::kChanged},
      {ClipKind::Nested, source, kSecond, 3 * kSecond, NestedSourceState::kChanged},
  };
  for (const Case& c : cases) {
    Clip clip;
    clip.kind = c.kind;
    clip.sourceId = c.sourceId;
    clip.sourceOut = c.sourceOut;
    clip.nestedSourceDuration = c.recorded;
    EXPECT_EQ(project.CheckNestedSource(sequence, clip), c.expected) << c.sourceId;
  }
}

TEST(ProjectQueriesTest, AnalyzeDeletion) {
  Project project;
  const std::uint64_t main = AddPlainSequence(project, u"main");
  const std::uint64_t folder = project.AddBin(u"folder", 0).id;
  const std::uint64_t media = AddMediaAt(project, u"/m.mov", folder);
  const std::uint64_t video = testing::VideoTrackOf(project, main);
  AppendClip(project, main, video, ClipKind::Video, media);
  AppendClip(project, main, testing::AudioTrackOf(project, main), ClipKind::Audio, media);
  project.MutableSequence(main)->MutableTrack(video)->Detach().locked = true;

  const DeletionImpact root = project.AnalyzeDeletion({}, {}, {1});
  EXPECT_TRUE(root.binIds.empty());
  EXPECT_EQ(root.requestedBinCount, 0u);

  const DeletionImpact onlySequence = project.AnalyzeDeletion({}, {main}, {});
  EXPECT_EQ(onlySequence.blockReason, DeletionBlock::kEverySequence);
  EXPECT_EQ(onlySequence.affectedUseCount, 0u);

  const DeletionImpact folderImpact = project.AnalyzeDeletion({}, {}, {folder, folder, 999});
  EXPECT_EQ(folderImpact.binIds, std::vector<std::uint64_t>{folder});
  EXPECT_EQ(folderImpact.mediaIds, std::vector<std::uint64_t>{media});
  EXPECT_EQ(folderImpact.requestedBinCount, 1u);
  EXPECT_TRUE(folderImpact.requestedBinsNotEmpty);
  EXPECT_EQ(folderImpact.affectedUseCount, 2u);
  EXPECT_EQ(folderImpact.blockReason, DeletionBlock::kLockedTrack);
  EXPECT_EQ(folderImpact.blockingSequenceId, main);
  EXPECT_EQ(folderImpact.blockingTrackId, video);
}

TEST(ProjectQueriesTest, ClipSourceDuration) {
  Project project;
  MediaItem movie;
  movie.duration = 10 * kSecond;
  movie.videoDuration = 8 * kSecond;
  const std::uint64_t movieId = project.AddMedia(movie, 0).id;
  MediaItem still;
  still.stillImage = true;
  still.duration = 5 * kSecond;
  const std::uint64_t stillId = project.AddMedia(still, 0).id;
  const std::uint64_t sequence = AddPlainSequence(project, u"s");
  AppendClip(project, sequence, testing::VideoTrackOf(project, sequence), ClipKind::Video, movieId);
  struct Case {
    ClipKind kind;
    std::uint64_t sourceId;
    std::int64_t expected;
  };
  const Case cases[] = {
      {ClipKind::Video, movieId, 8 * kSecond},
      {ClipKind::Video, stillId, 0},
      {ClipKind::Audio, movieId, 10 * kSecond},
      {ClipKind::Audio, 999, 0},
      {ClipKind::Nested, sequence, kSecond},
      {ClipKind::Title, movieId, 0},
      {ClipKind::Visualization, movieId, 10 * kSecond},
  };
  for (const Case& c : cases) {
    Clip clip;
    clip.kind = c.kind;
    clip.sourceId = c.sourceId;
    EXPECT_EQ(project.ClipSourceDuration(clip), c.expected) << static_cast<int>(c.kind);
  }
  Clip looped;
  looped.sourceId = movieId;
  looped.animatedImage.cycleDuration = kSecond;
  EXPECT_EQ(project.ClipSourceDuration(looped), 0);
}

TEST(ProjectQueriesTest, SequenceHasAudioAndVideo) {
  Project project;
  const std::uint64_t outer = AddPlainSequence(project, u"outer");
  const std::uint64_t inner = AddPlainSequence(project, u"inner");
  const std::uint64_t media = AddMediaAt(project, u"/m.wav");
  EXPECT_FALSE(project.SequenceHasAudio(outer, 0));
  EXPECT_FALSE(project.SequenceHasVideoClips(outer));
  const std::uint64_t graphicSound =
      AppendClip(project, inner, testing::AudioTrackOf(project, inner), ClipKind::Audio, media);
  project.MutableSequence(inner)->MutableClip(graphicSound)->graphicHostId = 77;
  Nest(project, outer, inner);
  EXPECT_FALSE(project.SequenceHasAudio(outer, 0));
  EXPECT_TRUE(project.SequenceHasVideoClips(outer));
  AppendClip(project, inner, testing::AudioTrackOf(project, inner), ClipKind::Audio, media);
  EXPECT_TRUE(project.SequenceHasAudio(inner, 0));
  EXPECT_TRUE(project.SequenceHasAudio(outer, 0));
  EXPECT_FALSE(project.SequenceHasAudio(outer, 8));
  EXPECT_FALSE(project.SequenceHasAudio(999, 0));
}

TEST(ProjectQueriesTest, SequenceSettingsForMedia) {
  struct Case {
    std::int32_t channels;
    AudioChannelMapping mapping;
    std::int32_t expected;
  };
  const Case cases[] = {
      {12, AudioChannelMapping::Source, 8}, {0, AudioChannelMapping::Source, 2},
      {-3, AudioChannelMapping::Source, 2}, {6, AudioChannelMapping::Source, 6},
      {12, AudioChannelMapping::Left, 1},   {12, AudioChannelMapping::Mono, 1},
      {1, AudioChannelMapping::Stereo, 2},  {1, static_cast<AudioChannelMapping>(9), 2},
  };
  const Project project;
  for (const Case& c : cases) {
    MediaItem item;
    item.channelCount = c.channels;
    item.interpretation.audioChannels = c.mapping;
    EXPECT_EQ(project.SequenceSettingsForMedia(item).channelCount, c.expected) << c.channels;
  }
  MediaItem item;
  item.name = u"Clip";
  item.frameRate = {24, 1};
  item.interpretation.frameRate = {30, 1};
  item.width = 640;
  item.pixelAspect = {0, 1};
  const SequenceSettings settings = project.SequenceSettingsForMedia(item);
  EXPECT_EQ(settings.name, u"Clip");
  EXPECT_EQ(settings.frameRate, (crl::Rational{30, 1}));
  EXPECT_EQ(settings.width, 640);
  EXPECT_EQ(settings.height, 1080);
  EXPECT_EQ(settings.pixelAspect, (crl::Rational{1, 1}));
  EXPECT_EQ(settings.sampleRate, 48000);
  item.interpretation.frameRate = {0, 1};
  item.frameRate = {0, 0};
  EXPECT_EQ(project.SequenceSettingsForMedia(item).frameRate, (crl::Rational{25, 1}));
}

}  // namespace
}  // namespace rhv::project
