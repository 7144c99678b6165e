#include "audio/clip_audio/clip_audio_reading.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/clip_audio/testing/memory_decoder.h"

namespace rhv::engine {
namespace {

using rhv::engine::testing::MemoryDecoder;

constexpr int32_t kRate = 1000;  // one frame = one millisecond, so positions read plainly
constexpr int64_t kFrame = kTicksPerSecond / kRate;

TEST(ApplyChannelModeTest, EveryModeOnStereoAndMono) {
  struct Case {
    int mode;
    int channels;
    std::vector<float> in;
    std::vector<float> out;
  };
  const std::vector<Case> cases = {
      {0, 2, {0.2f, 0.6f}, {0.2f, 0.6f}},
      {1, 2, {0.2f, 0.6f}, {0.4f, 0.4f}},
      {2, 2, {0.2f, 0.6f}, {0.2f, 0.6f}},
      {3, 2, {0.2f, 0.6f}, {0.2f, 0.2f}},
      {4, 2, {0.2f, 0.6f}, {0.6f, 0.6f}},
      {9, 2, {0.2f, 0.6f}, {0.2f, 0.2f}},
      {4, 1, {0.3f}, {0.3f}},
      {1, 3, {0.1f, 0.2f, 0.6f, 1.0f, 0.0f, -1.0f}, {0.3f, 0.3f, 0.3f, 0.0f, 0.0f, 0.0f}},
  };
  for (Case c : cases) {
    ApplyChannelMode(c.mode, c.in.data(), static_cast<int64_t>(c.in.size()) / c.channels,
                     c.channels);
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_NEAR(c.in[i], c.out[i], 1e-6) << "mode " << c.mode << " sample " << i;
    }
  }
  ApplyChannelMode(1, nullptr, 4, 2);  // nothing to do, nothing touched
}

project::Clip AudioClip(int64_t startMs, int64_t lengthMs, int64_t sourceInMs) {
  project::Clip clip;
  clip.id = 7;
  clip.kind = project::ClipKind::Audio;
  clip.sourceId = 3;
  clip.timelineStart = startMs * kFrame;
  clip.timelineDuration = lengthMs * kFrame;
  clip.sourceIn = sourceInMs * kFrame;
  clip.sourceOut = (sourceInMs + lengthMs) * kFrame;
  return clip;
}

project::Transition Crossfade(int32_t type, int64_t cutMs, int64_t lengthMs, uint64_t out,
                              uint64_t in) {
  project::Transition transition;
  transition.type = type;
  transition.cutPoint = cutMs * kFrame;
  transition.duration = lengthMs * kFrame;
  transition.alignment = project::TransitionAlignment::Centered;
  transition.outgoingClipId = out;
  transition.incomingClipId = in;
  return transition;
}

TEST(ExtendClipForCrossfadesTest, WidensIntoTheHandlesTheMediaHas) {
  struct Case {
    const char* what;
    bool reverse;
    int64_t mediaMs;  // 0: unknown
    std::vector<project::Transition> transitions;
    int64_t start, length, sourceIn, sourceOut;  // of the result, in ms
  };
  // The clip: timeline 5000..7000, source 400..2400.
  const std::vector<Case> cases = {
      {"no crossfades", false, 10000, {}, 5000, 2000, 400, 2400},
      {"1 s at the head with 0.4 s of source before it",
       false,
       10000,
       {Crossfade(55, 5000, 1000, 1, 7)},
       4600,
       2400,
       0,
       2400},
      {"at the tail, media unknown: as far as needed",
       false,
       0,
       {Crossfade(56, 7000, 1000, 7, 9)},
       5000,
       2500,
       400,
       2900},
      {"at the tail, only the 0.2 s the media has",
       false,
       2600,
       {Crossfade(56, 7000, 1000, 7, 9)},
       5000,
       2200,
       400,
       2600},
      {"a picture transition or another clip's crossfade adds nothing",
       false,
       10000,
       {Crossfade(12, 5000, 1000, 1, 7), Crossfade(55, 7000, 1000, 8, 9)},
       5000,
       2000,
       400,
       2400},
      // Reversed, the head of the timeline plays the end of the source.
      {"reversed head", true, 10000, {Crossfade(55, 5000, 1000, 1, 7)}, 4500, 2500, 400, 2900},
  };
  for (const Case& c : cases) {
    project::Clip clip = AudioClip(5000, 2000, 400);
    clip.speed.reverse = c.reverse;
    clip.effects.resize(2);
    const project::Clip geometry = ExtendClipForCrossfades(clip, c.mediaMs * kFrame, c.transitions);
    EXPECT_EQ(geometry.timelineStart, c.start * kFrame) << c.what;
    EXPECT_EQ(geometry.timelineDuration, c.length * kFrame) << c.what;
    EXPECT_EQ(geometry.sourceIn, c.sourceIn * kFrame) << c.what;
    EXPECT_EQ(geometry.sourceOut, c.sourceOut * kFrame) << c.what;
    EXPECT_EQ(geometry.id, 7u);
    EXPECT_EQ(geometry.speed.reverse, c.reverse);
    EXPECT_TRUE(geometry.effects.empty()) << "only the geometry is carried";
  }
}

struct Read {
  std::vector<float> out;
  VarispeedReadRange range;
  std::vector<double> positions;
  bool ok = false;
  std::string error;
};

Read ReadBlock(MemoryDecoder& decoder, const project::Clip& clip, int64_t timelineFrame,
               int64_t step, int32_t frames, int64_t lookAhead = 0, int mode = 0) {
  Read read;
  read.out.assign(static_cast<size_t>(frames), -99.0f);
  std::vector<float> scratch;
  read.ok = ReadVarispeedClipAudio(decoder, mode, clip, kRate, 1, timelineFrame, step, frames,
                                   read.out.data(), scratch, read.positions, read.range, read.error,
                                   lookAhead);
  return read;
}

TEST(ReadVarispeedClipAudioTest, ResamplesByAveragingOrInterpolating) {
  struct Case {
    const char* what;
    crl::Rational speed;
    bool reverse;
    int64_t step;
    int64_t timelineFrame;
    std::vector<float> expected;
  };
  // The clip covers timeline frames 100..199 and source frames 1000..1099 at 100 %.
  const std::vector<Case> cases = {
      {"100 % copies one source frame each", {1, 1}, false, 1, 100, {1000, 1001, 1002, 1003}},
      {"200 % averages two", {2, 1}, false, 1, 100, {1000.5f, 1002.5f, 1004.5f, 1006.5f}},
      {"50 % alternates frames and midpoints",
       {1, 2},
       false,
       1,
       100,
       {1000, 1000.5f, 1001, 1001.5f}},
      {"reversed plays the source backwards", {1, 1}, true, 1, 100, {1099, 1098, 1097, 1096}},
      {"reversed played backwards reads forwards", {1, 1}, true, -1, 199, {1000, 1001, 1002, 1003}},
      {"before the clip stays silent", {1, 1}, false, 1, 98, {0, 0, 1000, 1001}},
  };
  MemoryDecoder decoder = MemoryDecoder::Ramp(5000, 1, kRate);
  for (const Case& c : cases) {
    project::Clip clip = AudioClip(100, 100, 1000);
    clip.speed.rate = c.speed;
    clip.speed.reverse = c.reverse;
    clip.sourceOut = clip.sourceIn + clip.SourceDurationOf(clip.timelineDuration);
    const Read read = ReadBlock(decoder, clip, c.timelineFrame, c.step, 4);
    ASSERT_TRUE(read.ok) << c.what;
    EXPECT_EQ(read.out, c.expected) << c.what;
  }
}

TEST(ReadVarispeedClipAudioTest, LookAheadShiftsTheSoundButNotTheRange) {
  MemoryDecoder decoder = MemoryDecoder::Ramp(5000, 1, kRate);
  const project::Clip clip = AudioClip(100, 100, 1000);
  const Read early = ReadBlock(decoder, clip, 100, 1, 4, 50);
  EXPECT_EQ(early.out, (std::vector<float>{1050, 1051, 1052, 1053}));
  EXPECT_EQ(early.range.firstIndex, 0);
  EXPECT_EQ(early.range.lastIndex, 3);
  EXPECT_EQ(early.range.firstTimelineFrame, 100);
  EXPECT_EQ(early.range.lastTimelineFrame, 103);

  // Near the end the look-ahead leaves the clip: those frames stay silent.
  const Read late = ReadBlock(decoder, clip, 196, 1, 4, 2);
  EXPECT_EQ(late.out, (std::vector<float>{1098, 1099, 0, 0}));
  EXPECT_EQ(late.range.firstIndex, 0);
  EXPECT_EQ(late.range.lastIndex, 3);
}

TEST(ReadVarispeedClipAudioTest, OutsideTheClipNothingIsReadAndDecoderFailuresPassThrough) {
  MemoryDecoder decoder = MemoryDecoder::Ramp(5000, 1, kRate);
  const project::Clip clip = AudioClip(100, 100, 1000);
  const Read outside = ReadBlock(decoder, clip, 300, 1, 4);
  EXPECT_TRUE(outside.ok);
  EXPECT_EQ(outside.range.firstIndex, -1);
  EXPECT_EQ(outside.out, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_TRUE(decoder.Seeks().empty());

  decoder.FailSeeks("FFmpeg could not seek audio: end of file");
  const Read failed = ReadBlock(decoder, clip, 100, 1, 4);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "FFmpeg could not seek audio: end of file");
}

TEST(ReadVarispeedClipAudioTest, ChannelModeAppliesToTheDecodedFrames) {
  MemoryDecoder decoder = MemoryDecoder::Ramp(5000, 2, kRate);
  project::Clip clip = AudioClip(100, 100, 1000);
  clip.speed.rate = {2, 1};
  clip.sourceOut = clip.sourceIn + clip.SourceDurationOf(clip.timelineDuration);
  std::vector<float> out(4);
  std::vector<float> scratch;
  std::vector<double> positions;
  VarispeedReadRange range;
  std::string error;
  ASSERT_TRUE(ReadVarispeedClipAudio(decoder, 4, clip, kRate, 2, 100, 1, 2, out.data(), scratch,
                                     positions, range, error, 0));
  // Right channel (f + 0.1) of frames 1000 and 1001, averaged, in both channels.
  EXPECT_NEAR(out[0], 1000.6f, 1e-3);
  EXPECT_NEAR(out[1], 1000.6f, 1e-3);
  EXPECT_NEAR(out[2], 1002.6f, 1e-3);
}

}  // namespace
}  // namespace rhv::engine
