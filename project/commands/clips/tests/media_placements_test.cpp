#include "project/commands/clips/media_placements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/time/rational.h"

namespace rhv::project::commands {
namespace {

constexpr std::uint64_t kV = 10;
constexpr std::uint64_t kA = 20;

MediaItem Media(int video, int audio) {
  MediaItem media;
  media.id = 7;
  media.name = u"clip";
  media.duration = 10 * crl::kTicksPerSecond;
  media.videoStreams = video;
  media.audioStreams = audio;
  return media;
}

MediaItem Still() {
  MediaItem media = Media(1, 0);
  media.stillImage = true;
  media.duration = 5 * crl::kTicksPerSecond;
  return media;
}

MediaItem Animated(std::int32_t loops) {
  MediaItem media = Media(1, 0);
  media.animatedImage = true;
  media.animatedImageLoopCount = loops;
  return media;
}

// What a placement comes to, as the cases compare it.
struct MediaPlacementsPlaced {
  std::uint64_t track = 0;
  ClipKind kind = ClipKind::Video;
  std::int32_t stream = 0;
  bool onNewTrack = false;
  std::u16string name;
  std::int64_t start = 0;
  std::int64_t length = 0;
  std::int64_t sourceOut = 0;

  friend bool operator==(const MediaPlacementsPlaced&, const MediaPlacementsPlaced&) = default;
  friend std::ostream& operator<<(std::ostream& out, const MediaPlacementsPlaced& p) {
    return out << "{track " << p.track << " kind " << static_cast<int>(p.kind) << " stream "
               << p.stream << (p.onNewTrack ? " new" : "") << " name of " << p.name.size()
               << " units at " << p.start << " +" << p.length << " out " << p.sourceOut << "}";
  }
};

struct Request {
  std::int64_t in = 0;
  std::int64_t out = 2 * crl::kTicksPerSecond;
  std::int64_t start = 0;
  std::optional<int> style = std::nullopt;
  int stream = -1;
  int kind = 1;
  bool all = false;
};

std::vector<MediaPlacementsPlaced> Build(const MediaItem& media, const Request& r) {
  std::vector<MediaPlacementsPlaced> placed;
  for (const ClipPlacement& p : BuildClipPlacements(media, r.in, r.out, r.start, kV, kA, false,
                                                    false, r.style, r.stream, r.kind, r.all)) {
    placed.push_back({p.trackId, p.clip.kind, p.clip.streamIndex, p.onNewTrack, p.clip.name,
                      p.clip.timelineStart, p.clip.timelineDuration, p.clip.sourceOut});
  }
  return placed;
}

TEST(MediaPlacementsTest, WhatAMediaItemYields) {
  constexpr auto V = ClipKind::Video;
  constexpr auto A = ClipKind::Audio;
  const std::int64_t two = 2 * crl::kTicksPerSecond;
  MediaItem preferredOutOfRange = Media(1, 2);
  preferredOutOfRange.interpretation.audioStreamIndex = 5;
  MediaItem preferredSecond = Media(1, 2);
  preferredSecond.interpretation.audioStreamIndex = 1;
  struct Case {
    const char* name;
    MediaItem media;
    Request request;
    std::vector<MediaPlacementsPlaced> expected;
  };
  const Case kCases[] = {
      {"a still without a range", Still(), {.out = 0}, {}},
      {"a still over its nominal length shows 5 seconds",
       Still(),
       {.out = 5 * crl::kTicksPerSecond},
       {{kV, V, 0, false, u"clip", 0, 5 * crl::kTicksPerSecond, 5 * crl::kTicksPerSecond}}},
      {"a still asked beyond its nominal length keeps the length",
       Still(),
       {.out = 7 * crl::kTicksPerSecond},
       {{kV, V, 0, false, u"clip", 0, 7 * crl::kTicksPerSecond, 7 * crl::kTicksPerSecond}}},
      {"picture and the preferred sound",
       preferredSecond,
       {},
       {{kV, V, 0, false, u"clip", 0, two, two}, {kA, A, 1, false, u"clip", 0, two, two}}},
      {"a preferred stream out of range falls back to the first",
       preferredOutOfRange,
       {},
       {{kV, V, 0, false, u"clip", 0, two, two}, {kA, A, 0, false, u"clip", 0, two, two}}},
      {"every sound stream, the later ones on new tracks",
       Media(1, 3),
       {.all = true},
       {{kV, V, 0, false, u"clip", 0, two, two},
        {kA, A, 0, false, u"clip - Audio 1", 0, two, two},
        {0, A, 1, true, u"clip - Audio 2", 0, two, two},
        {0, A, 2, true, u"clip - Audio 3", 0, two, two}}},
      {"one sound stream alone",
       Media(1, 2),
       {.stream = 1, .kind = 1},
       {{kA, A, 1, false, u"clip - Audio 2", 0, two, two}}},
      {"one picture stream alone, named only where there was a choice",
       Media(1, 2),
       {.stream = 0, .kind = 0},
       {{kV, V, 0, false, u"clip", 0, two, two}}},
      {"a sound stream the media lacks", Media(1, 2), {.stream = 2, .kind = 1}, {}},
      {"sound alone with a style gets a visualization",
       Media(0, 1),
       {.style = 3},
       {{kV, ClipKind::Visualization, 0, false, u"clip", 0, two, two},
        {kA, A, 0, false, u"clip", 0, two, two}}},
      {"sound alone without a style", Media(0, 1), {}, {{kA, A, 0, false, u"clip", 0, two, two}}},
      {"a start before 0", Media(1, 0), {.start = -1}, {{kV, V, 0, false, u"clip", 0, two, two}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Build(c.media, c.request), c.expected);
  }
}

TEST(MediaPlacementsTest, AnimatedImagesPlayTheirRangeAsOftenAsTheyRepeat) {
  struct Case {
    std::int32_t loops;
    std::int64_t length;
    std::int32_t playCount;
  };
  const Case kCases[] = {
      {-1, crl::kTicksPerSecond, 1}, {0, 5 * crl::kTicksPerSecond, 0}, {2, 3 * crl::kTicksPerSecond, 3}, {5000, 1000 * crl::kTicksPerSecond, 1000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.loops);
    const std::vector<ClipPlacement> placed = BuildClipPlacements(
        Animated(c.loops), 0, crl::kTicksPerSecond, 0, kV, 0, false, false, {}, -1, 1, false);
    ASSERT_EQ(placed.size(), 1u);
    const Clip& clip = placed[0].clip;
    EXPECT_EQ(clip.timelineDuration, c.length);
    EXPECT_EQ(clip.sourceOut, c.length);
    EXPECT_EQ(clip.animatedImage.playCount, c.playCount);
    EXPECT_EQ(clip.animatedImage.cycleDuration, crl::kTicksPerSecond);
    EXPECT_EQ(clip.motion.scaleMode, ScaleMode::AspectFit);
  }
}

TEST(MediaPlacementsTest, VisualizationsCarryTheirStyle) {
  const std::vector<ClipPlacement> placed =
      BuildClipPlacements(Media(0, 1), 0, crl::kTicksPerSecond, 0, kV, kA, false, false, 2, -1, 1, false);
  ASSERT_EQ(placed.size(), 2u);
  const Clip& clip = placed[0].clip;
  ASSERT_EQ(clip.effects.size(), 1u);
  EXPECT_EQ(clip.effects[0].type, EffectType{40});
  const EffectParam* style = clip.effects[0].FindParam(u"Style");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->value.constant, 2.0);
  EXPECT_EQ(clip.blankColor.a, 0.0f);
  EXPECT_EQ(clip.motion.scaleMode, ScaleMode::None);
}

TEST(MediaPlacementsTest, StreamLabelsAndDurationsThatSaturate) {
  EXPECT_EQ(FormatStreamLabel(0, 0, 1), u"Video");
  EXPECT_EQ(FormatStreamLabel(1, 1, 3), u"Audio 2");
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;
  EXPECT_EQ(DefaultClipDuration(Animated(9), 0, huge), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(DefaultClipDuration(Media(1, 1), 5, 5), 0);
}

}  // namespace
}  // namespace rhv::project::commands
