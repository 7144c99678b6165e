#include "project/model/media_item_edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "project/model/project.h"
#include "project/model/tests/project_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::AddPlainSequence;
using testing::AppendClip;
using testing::Describe;
using testing::kSecond;
using testing::VideoTrackOf;

constexpr std::int64_t kFrame24 = crl::kTicksPerSecond / 24;

std::string MediaState(const MediaItem& item) {
  std::ostringstream out;
  out << item.id << '|' << crl::platform::NarrowText(item.name) << '|'
      << crl::platform::NarrowText(item.path) << '|' << crl::platform::NarrowText(item.fileName)
      << '|' << item.identityHigh << ',' << item.identityLow << ',' << item.fileSize << ','
      << item.sourceWriteStamp << ',' << item.sourceChangeStamp << '|' << item.duration << '|'
      << item.width << 'x' << item.height << '|' << item.sampleRate << ',' << item.channelCount
      << '|' << item.pixelAspect.num << '/' << item.pixelAspect.den << ','
      << static_cast<int>(item.fieldOrder) << ',' << static_cast<int>(item.alphaMode) << ','
      << item.rotationDegrees << ',' << item.pixelAspectKnown << '|' << item.offline << ','
      << item.offlineReason << '|' << item.labelColor << '|' << item.posterFrame << '|'
      << crl::platform::NarrowText(item.optimizedPath) << ','
      << static_cast<int>(item.optimizedState) << ',' << item.optimizedWidth << ','
      << item.interpretation.frameRate.num << ',' << static_cast<int>(item.colorOverride.bitDepth);
  return out.str();
}

std::size_t TrackedContours(const Clip& clip) {
  std::size_t count = 0;
  for (const Mask& mask : clip.masks) {
    for (const MaskContour& contour : mask.contours)
      count += contour.tracking ? 1 : 0;
  }
  return count;
}

// The whole document as text, every media field the edits touch and the mask tracking
// included.
std::string State(const Project& project) {
  std::string state = Describe(project);
  for (const auto& item : project.media())
    state += MediaState(*item) + '\n';
  for (const Sequence& sequence : project.sequences()) {
    for (const Track* track : sequence.Tracks()) {
      for (const ClipHandle& clip : *(*track)->clips)
        state += "tracked " + std::to_string(TrackedContours(*clip)) + '\n';
    }
  }
  return state;
}

Mask TrackedMask() {
  Mask mask;
  mask.id = 1;
  MaskContour contour;
  contour.id = 1;
  MaskTracking tracking;
  tracking.start = 0;
  tracking.end = kSecond;
  tracking.frames = std::make_shared<const std::vector<MaskTrackFrame>>(1);
  tracking.identityHigh = 1;
  tracking.identityLow = 2;
  contour.tracking = tracking;
  mask.contours = {contour, contour};
  mask.contours[1].id = 2;
  return mask;
}

// Two video items and an audio-only one; a sequence with a tracked-mask clip of each video item.
struct Library {
  Project project;
  std::uint64_t clip = 0;   // video, 1920 × 1080, identity 1:2
  std::uint64_t other = 0;  // video, no size yet
  std::uint64_t sound = 0;  // audio only
  std::uint64_t sequence = 0;
  std::uint64_t clipOfClip = 0;
  std::uint64_t clipOfOther = 0;

  Library() {
    MediaItem item;
    item.path = u"/media/a.mp4";
    item.fileName = u"a.mp4";
    item.name = u"Interview";
    item.duration = 10 * kSecond;
    item.videoStreams = 1;
    item.width = 1920;
    item.height = 1080;
    item.sampleRate = 48000;
    item.channelCount = 2;
    item.identityHigh = 1;
    item.identityLow = 2;
    item.labelColor = 3;
    item.posterFrame = 2 * kSecond;
    item.interpretation.frameRate = {24, 1};
    item.colorOverride.bitDepth = 10;
    item.optimizedPath = u"/cache/a.mov";
    item.optimizedState = OptimizedMediaState::Ready;
    item.optimizedWidth = 960;
    item.optimizedHeight = 540;
    item.optimizedCodec = u"prores";
    clip = project.AddMedia(item, 0).id;
    MediaItem second;
    second.path = u"/media/b.mp4";
    second.duration = 5 * kSecond;
    second.videoStreams = 1;
    other = project.AddMedia(second, 0).id;
    MediaItem audio;
    audio.path = u"/media/c.wav";
    audio.duration = 5 * kSecond;
    audio.audioStreams = 1;
    sound = project.AddMedia(audio, 0).id;
    sequence = AddPlainSequence(project, u"Main");
    const std::uint64_t track = VideoTrackOf(project, sequence);
    clipOfClip = AppendClip(project, sequence, track, ClipKind::Video, clip);
    clipOfOther = AppendClip(project, sequence, track, ClipKind::Video, other);
    for (std::uint64_t id : {clipOfClip, clipOfOther})
      project.MutableSequence(sequence)->MutableClip(id)->masks = {TrackedMask()};
    project.SetModified(false);
  }

  const MediaItem& Item(std::uint64_t id) const { return *project.FindMedia(id); }
  const Clip& ClipOf(std::uint64_t clipId) const {
    return *project.FindSequence(sequence)->FindClip(clipId);
  }
};

// A refusal changes nothing, not even by copying: the project still shares its record.
void ExpectRefused(Project& project, const std::function<bool(Project&)>& edit) {
  const Project before = project;
  const std::string state = State(project);
  EXPECT_FALSE(edit(project));
  EXPECT_EQ(State(project), state);
  EXPECT_TRUE(project.SharesDataWith(before));
}

// An applied edit marks the project modified, keeps it consistent and leaves a snapshot taken
// before it as it was.
void ExpectApplied(Project& project, const std::function<bool(Project&)>& edit) {
  const Project snapshot = project;
  const std::string state = State(project);
  EXPECT_TRUE(edit(project));
  EXPECT_EQ(State(snapshot), state);
  EXPECT_TRUE(project->modified);
  EXPECT_TRUE(project.IsValid());
}

TEST(RenameMediaTest, RenamesTheItem) {
  Library library;
  ExpectApplied(library.project,
                [&](Project& p) { return p.RenameMedia(library.clip, u"Take 2"); });
  EXPECT_EQ(library.Item(library.clip).name, u"Take 2");
}

TEST(RenameMediaTest, RefusesSameEmptyOrMissing) {
  Library library;
  ExpectRefused(library.project,
                [&](Project& p) { return p.RenameMedia(library.clip, u"Interview"); });
  ExpectRefused(library.project, [&](Project& p) { return p.RenameMedia(library.clip, u""); });
  ExpectRefused(library.project, [&](Project& p) { return p.RenameMedia(999, u"Name"); });
}

MediaItem Probed(std::u16string path, std::uint64_t identityLow) {
  MediaItem item;
  item.path = std::move(path);
  item.name = u"probe";
  item.duration = 20 * kSecond;
  item.videoStreams = 1;
  item.width = 3840;
  item.height = 2160;
  item.identityHigh = 1;
  item.identityLow = identityLow;
  item.labelColor = 7;
  item.optimizedPath = u"/cache/stale.mov";
  item.optimizedState = OptimizedMediaState::Failed;
  item.optimizedError = u"failed";
  item.optimizedWidth = 1;
  return item;
}

TEST(RelinkMediaTest, KeepsWhatTheUserSetAndForgetsTheOptimizedCopy) {
  Library library;
  ExpectApplied(library.project, [&](Project& p) {
    return p.RelinkMedia(library.clip, Probed(u"/media/A.MP4", 2));
  });
  const MediaItem& item = library.Item(library.clip);
  EXPECT_EQ(item.path, u"/media/A.MP4");
  EXPECT_EQ(item.fileName, u"A.MP4");
  EXPECT_EQ(item.duration, 20 * kSecond);
  EXPECT_EQ(item.width, 3840);
  EXPECT_EQ(item.name, u"Interview");
  EXPECT_EQ(item.labelColor, 3);
  EXPECT_EQ(item.posterFrame, 2 * kSecond);
  EXPECT_EQ(item.interpretation.frameRate, (crl::Rational{24, 1}));
  EXPECT_EQ(item.colorOverride.bitDepth, 10);
  EXPECT_TRUE(item.optimizedPath.empty());
  EXPECT_TRUE(item.optimizedCodec.empty());
  EXPECT_TRUE(item.optimizedError.empty());
  EXPECT_EQ(item.optimizedState, OptimizedMediaState::NotRequested);
  EXPECT_EQ(item.optimizedWidth, 0);
  EXPECT_EQ(item.optimizedHeight, 0);
  EXPECT_EQ(library.project.FindMediaByPath(u"/media/A.MP4"), &item);
  EXPECT_EQ(library.project.FindMediaByPath(u"/media/a.mp4"), nullptr);
  // Same identity: the mask tracking still fits the file.
  EXPECT_EQ(TrackedContours(library.ClipOf(library.clipOfClip)), 2u);
}

TEST(RelinkMediaTest, KeepsAGivenFileName) {
  Library library;
  MediaItem item = Probed(u"/media/new.mp4", 2);
  item.fileName = u"shown.mp4";
  EXPECT_TRUE(library.project.RelinkMedia(library.clip, item));
  EXPECT_EQ(library.Item(library.clip).fileName, u"shown.mp4");
}

TEST(RelinkMediaTest, AnotherIdentityDropsTheTrackingOfItsClipsOnly) {
  Library library;
  const Project snapshot = library.project;
  ExpectApplied(library.project, [&](Project& p) {
    return p.RelinkMedia(library.clip, Probed(u"/media/new.mp4", 9));
  });
  const Clip& relinked = library.ClipOf(library.clipOfClip);
  ASSERT_EQ(relinked.masks.size(), 1u);
  EXPECT_EQ(relinked.masks[0].contours.size(), 2u);
  EXPECT_EQ(TrackedContours(relinked), 0u);
  EXPECT_EQ(TrackedContours(library.ClipOf(library.clipOfOther)), 2u);
  EXPECT_EQ(TrackedContours(*snapshot.FindSequence(library.sequence)->FindClip(library.clipOfClip)),
            2u);
}

TEST(RelinkMediaTest, ToItsOwnPathSucceeds) {
  Library library;
  ExpectApplied(library.project, [&](Project& p) {
    return p.RelinkMedia(library.clip, Probed(u"/media/a.mp4", 2));
  });
}

TEST(RelinkMediaTest, Refusals) {
  Library library;
  ExpectRefused(library.project, [&](Project& p) {
    return p.RelinkMedia(library.clip, Probed(u"/media/b.mp4", 2));
  });
  MediaItem offline = Probed(u"/media/new.mp4", 2);
  offline.offline = true;
  ExpectRefused(library.project, [&](Project& p) { return p.RelinkMedia(library.clip, offline); });
  ExpectRefused(library.project,
                [&](Project& p) { return p.RelinkMedia(library.clip, Probed(u"", 2)); });
  ExpectRefused(library.project,
                [&](Project& p) { return p.RelinkMedia(999, Probed(u"/media/new.mp4", 2)); });
}

TEST(SetMediaGeometryTest, NormalisesItsArguments) {
  Library library;
  ExpectApplied(library.project, [&](Project& p) {
    return p.SetMediaGeometry(library.clip, {0, 0}, FieldOrder::Source, AlphaMode::Source, -90,
                              1280, 720);
  });
  const MediaItem& item = library.Item(library.clip);
  EXPECT_EQ(item.pixelAspect, (crl::Rational{1, 1}));
  EXPECT_EQ(item.fieldOrder, FieldOrder::Progressive);
  EXPECT_EQ(item.alphaMode, AlphaMode::Straight);
  EXPECT_EQ(item.rotationDegrees, 270);
  EXPECT_TRUE(item.pixelAspectKnown);
  // The item already had a size.
  EXPECT_EQ(item.width, 1920);
  EXPECT_EQ(item.height, 1080);
  // The same values again, the ratio written another way: nothing to change.
  ExpectRefused(library.project, [&](Project& p) {
    return p.SetMediaGeometry(library.clip, {2, 2}, FieldOrder::Progressive, AlphaMode::Straight,
                              630, 0, 0);
  });
}

TEST(SetMediaGeometryTest, FillsInAMissingSize) {
  Library library;
  ExpectApplied(library.project, [&](Project& p) {
    return p.SetMediaGeometry(library.other, {4, 3}, FieldOrder::UpperFirst,
                              AlphaMode::Premultiplied, 720, 1280, 720);
  });
  const MediaItem& item = library.Item(library.other);
  EXPECT_EQ(item.width, 1280);
  EXPECT_EQ(item.height, 720);
  EXPECT_EQ(item.pixelAspect, (crl::Rational{4, 3}));
  EXPECT_EQ(item.fieldOrder, FieldOrder::UpperFirst);
  EXPECT_EQ(item.alphaMode, AlphaMode::Premultiplied);
  EXPECT_EQ(item.rotationDegrees, 0);
}

TEST(SetMediaGeometryTest, SizeWithoutVideoStreamIsIgnored) {
  Library library;
  EXPECT_TRUE(library.project.SetMediaGeometry(library.sound, {1, 1}, FieldOrder::Progressive,
                                               AlphaMode::Straight, 0, 640, 480));
  EXPECT_EQ(library.Item(library.sound).width, 0);
}

TEST(SetMediaGeometryTest, UnknownPixelAspectIsRecordedEvenWhenEqual) {
  Library library;
  ASSERT_FALSE(library.Item(library.clip).pixelAspectKnown);
  ExpectApplied(library.project, [&](Project& p) {
    return p.SetMediaGeometry(library.clip, {1, 1}, FieldOrder::Progressive, AlphaMode::Straight, 0,
                              0, 0);
  });
  EXPECT_TRUE(library.Item(library.clip).pixelAspectKnown);
  ExpectRefused(library.project, [&](Project& p) {
    return p.SetMediaGeometry(999, {1, 1}, FieldOrder::Progressive, AlphaMode::Straight, 0, 0, 0);
  });
}

TEST(SetMediaIdentityTest, BringsAnOfflineItemOnline) {
  Library library;
  ASSERT_TRUE(library.project.SetMediaAvailability(library.clip, true, 7));
  ExpectApplied(library.project, [&](Project& p) {
    return p.SetMediaIdentity(library.clip, 5, 6, 700, 8, 9, 3 * kSecond, 0, -1);
  });
  const MediaItem& item = library.Item(library.clip);
  EXPECT_EQ(item.identityHigh, 5u);
  EXPECT_EQ(item.identityLow, 6u);
  EXPECT_EQ(item.fileSize, 700u);
  EXPECT_EQ(item.sourceWriteStamp, 8);
  EXPECT_EQ(item.sourceChangeStamp, 9);
  EXPECT_EQ(item.duration, 3 * kSecond);
  EXPECT_EQ(item.sampleRate, 48000);
  EXPECT_EQ(item.channelCount, 2);
  EXPECT_FALSE(item.offline);
  EXPECT_EQ(item.offlineReason, 0u);
}

TEST(SetMediaIdentityTest, RefusesEqualValuesOrMissingItem) {
  Library library;
  const MediaItem& item = library.Item(library.clip);
  ExpectRefused(library.project, [&](Project& p) {
    return p.SetMediaIdentity(library.clip, item.identityHigh, item.identityLow, item.fileSize,
                              item.sourceWriteStamp, item.sourceChangeStamp, item.duration,
                              item.sampleRate, item.channelCount);
  });
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaIdentity(999, 1, 2, 3, 4, 5, 6, 7, 8); });
}

TEST(SetMediaIdentityTest, NewSampleRateAndChannelsAreTaken) {
  Library library;
  const MediaItem before = library.Item(library.clip);
  ExpectApplied(library.project, [&](Project& p) {
    return p.SetMediaIdentity(library.clip, before.identityHigh, before.identityLow,
                              before.fileSize, before.sourceWriteStamp, before.sourceChangeStamp,
                              before.duration, 44100, 6);
  });
  EXPECT_EQ(library.Item(library.clip).sampleRate, 44100);
  EXPECT_EQ(library.Item(library.clip).channelCount, 6);
}

TEST(SetMediaLabelColorTest, ChangesTheItemsThatDiffer) {
  Library library;
  ExpectApplied(library.project, [&](Project& p) {
    return p.SetMediaLabelColor({library.clip, library.other}, 3);
  });
  EXPECT_EQ(library.Item(library.clip).labelColor, 3);
  EXPECT_EQ(library.Item(library.other).labelColor, 3);
  EXPECT_EQ(library.Item(library.sound).labelColor, 0);
  ExpectApplied(library.project,
                [&](Project& p) { return p.SetMediaLabelColor({library.sound}, 9); });
  EXPECT_EQ(library.Item(library.sound).labelColor, 9);
}

TEST(SetMediaLabelColorTest, Refusals) {
  Library library;
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaLabelColor({library.clip}, 10); });
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaLabelColor({library.clip}, -1); });
  ExpectRefused(library.project, [&](Project& p) {
    return p.SetMediaLabelColor({library.other, library.other}, 1);
  });
  ExpectRefused(library.project, [&](Project& p) { return p.SetMediaLabelColor({}, 1); });
  ExpectRefused(library.project, [&](Project& p) {
    return p.SetMediaLabelColor({library.other, 999}, 1);
  });
  // Nothing differs.
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaLabelColor({library.clip}, 3); });
}

TEST(SetMediaAvailabilityTest, OnlineForcesReasonZero) {
  Library library;
  ExpectApplied(library.project,
                [&](Project& p) { return p.SetMediaAvailability(library.clip, true, 7); });
  EXPECT_TRUE(library.Item(library.clip).offline);
  EXPECT_EQ(library.Item(library.clip).offlineReason, 7u);
  ExpectApplied(library.project,
                [&](Project& p) { return p.SetMediaAvailability(library.clip, false, 7); });
  EXPECT_FALSE(library.Item(library.clip).offline);
  EXPECT_EQ(library.Item(library.clip).offlineReason, 0u);
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaAvailability(library.clip, false, 3); });
  ExpectRefused(library.project, [&](Project& p) { return p.SetMediaAvailability(999, true, 1); });
}

TEST(SetMediaPosterFrameTest, ClampsIntoTheDuration) {
  Library library;
  ExpectApplied(library.project,
                [&](Project& p) { return p.SetMediaPosterFrame(library.clip, 99 * kSecond); });
  EXPECT_EQ(library.Item(library.clip).posterFrame, 10 * kSecond - 1);
  ExpectApplied(library.project,
                [&](Project& p) { return p.SetMediaPosterFrame(library.clip, -5); });
  EXPECT_EQ(library.Item(library.clip).posterFrame, 0);
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaPosterFrame(library.clip, -9); });
  ExpectApplied(library.project,
                [&](Project& p) { return p.SetMediaPosterFrame(library.clip, kNoPosterFrame); });
  EXPECT_EQ(library.Item(library.clip).posterFrame, kNoPosterFrame);
}

TEST(SetMediaPosterFrameTest, Refusals) {
  Library library;
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaPosterFrame(library.sound, 0); });
  ExpectRefused(library.project, [&](Project& p) { return p.SetMediaPosterFrame(999, 0); });
  library.project.MutableMedia(library.other)->duration = 0;
  ExpectRefused(library.project,
                [&](Project& p) { return p.SetMediaPosterFrame(library.other, 0); });
}

MediaStabilizeSamples ThreeTicks(std::int64_t first) {
  MediaStabilizeSamples samples;
  samples.ticks = {first, first + kFrame24, first + 2 * kFrame24};
  samples.x = {0.5f, 0.75f, 0.5f};
  samples.y = {0.5f, 0.25f, 0.25f};
  samples.streamIndex = 2;
  return samples;
}

TEST(StabilizationFromTrackedPathTest, TicksOneFrameApart) {
  MediaItem item;
  item.width = 1280;
  item.height = 720;
  item.identityHigh = 4;
  item.identityLow = 5;
  const std::optional<MediaStabilization> result =
      StabilizationFromTrackedPath(item, ThreeTicks(0));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->version, 1);
  EXPECT_EQ(result->model, 0);
  EXPECT_EQ(result->streamIndex, 2);
  EXPECT_EQ(result->frameRate, (crl::Rational{24, 1}));
  EXPECT_EQ(result->frameCount, 3);
  EXPECT_EQ(result->analyzedWidth, 1280);
  EXPECT_EQ(result->analyzedHeight, 720);
  EXPECT_EQ(result->identityHigh, 4u);
  EXPECT_EQ(result->identityLow, 5u);
  ASSERT_TRUE(result->samples);
  const std::vector<StabilizationSample>& samples = *result->samples;
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[0], (StabilizationSample{0.0f, 0.0f, 0.0f, 0.0f, 255}));
  EXPECT_EQ(samples[1], (StabilizationSample{0.25f * 1280, -0.25f * 720, 0.0f, 0.0f, 255}));
  EXPECT_EQ(samples[2], (StabilizationSample{-0.25f * 1280, 0.0f, 0.0f, 0.0f, 255}));
}

TEST(StabilizationFromTrackedPathTest, LeadingFramesRoundToTheNearestFrame) {
  const MediaItem item;
  const auto two = StabilizationFromTrackedPath(item, ThreeTicks(2 * kFrame24));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->frameCount, 5);
  ASSERT_EQ(two->samples->size(), 5u);
  EXPECT_EQ((*two->samples)[0], StabilizationSample{});
  EXPECT_EQ((*two->samples)[1], StabilizationSample{});
  EXPECT_EQ((*two->samples)[2].valid, 255);
  EXPECT_EQ(two->analyzedWidth, 1920);
  EXPECT_EQ(two->analyzedHeight, 1080);
  const auto halfway = StabilizationFromTrackedPath(item, ThreeTicks(2 * kFrame24 + kFrame24 / 2));
  ASSERT_TRUE(halfway);
  EXPECT_EQ(halfway->frameCount, 6);
  // More leading frames than ticks: none are added.
  const auto far = StabilizationFromTrackedPath(item, ThreeTicks(4 * kFrame24));
  ASSERT_TRUE(far);
  EXPECT_EQ(far->frameCount, 3);
}

TEST(StabilizationFromTrackedPathTest, NoResult) {
  const MediaItem item;
  EXPECT_FALSE(StabilizationFromTrackedPath(item, std::nullopt));
  MediaStabilizeSamples single;
  single.ticks = {0};
  single.x = {0.5f};
  single.y = {0.5f};
  EXPECT_FALSE(StabilizationFromTrackedPath(item, single));
  MediaStabilizeSamples shortX = ThreeTicks(0);
  shortX.x.pop_back();
  EXPECT_FALSE(StabilizationFromTrackedPath(item, shortX));
  MediaStabilizeSamples backwards = ThreeTicks(0);
  backwards.ticks = {10, 5, 10};
  EXPECT_FALSE(StabilizationFromTrackedPath(item, backwards));
  // Less than one tick apart on average.
  MediaStabilizeSamples crowded = ThreeTicks(0);
  crowded.ticks = {0, 0, 1};
  EXPECT_FALSE(StabilizationFromTrackedPath(item, crowded));
}

TEST(StabilizationFromTrackedPathTest, SpacingWithoutAnExactRateIsApproximated) {
  MediaStabilizeSamples samples = ThreeTicks(0);
  const std::int64_t prime = 1000000007;  // shares no factor with the tick rate
  samples.ticks = {0, prime, 2 * prime};
  const auto result = StabilizationFromTrackedPath(MediaItem{}, samples);
  ASSERT_TRUE(result);
  EXPECT_GE(result->frameRate.den, 1);
  EXPECT_LE(result->frameRate.den, 36310201);
  const double rate =
      static_cast<double>(result->frameRate.num) / static_cast<double>(result->frameRate.den);
  EXPECT_NEAR(rate, static_cast<double>(crl::kTicksPerSecond) / prime, 1e-6);
}

TEST(StabilizationFromTrackedPathTest, ExtremeTicksNeitherOverflowNorFail) {
  using crl::platform::testing::kMax;
  using crl::platform::testing::kMin;
  MediaStabilizeSamples samples = ThreeTicks(0);
  samples.ticks = {kMin, 0, kMax};
  const auto wide = StabilizationFromTrackedPath(MediaItem{}, samples);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->frameCount, 3);
  samples.ticks = {kMax - 20, kMax - 10, kMax};
  const auto late = StabilizationFromTrackedPath(MediaItem{}, samples);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->frameCount, 3);
}

}  // namespace
}  // namespace rhv::project
