#include "audio/clip_audio/media_clip_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/testing/media_fixtures.h"
#include "platform/time/rational.h"

namespace rhv::engine {
namespace {

using rhv::media::testing::Fixture;

// ramp.wav: 48 kHz stereo, frame n holds n/48000 on the left and -n/48000 on the right, so every
// sample says where it came from.
TEST(MediaClipAudioDecoderTest, ReadsFromTheExactSourcePositionAsked) {
  std::string error = "stale";
  const auto decoder = MediaClipAudioDecoderOpener()(Fixture("ramp.wav").u16string(), -1, 48000, 2,
                                                     nullptr, {}, error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_TRUE(error.empty());
  struct Case {
    int64_t frame;
    int64_t seekTick;
  };
  const Case cases[] = {
      {0, -crl::kTicksPerSecond},  // before the start reads from the start
      {4800, crl::kTicksPerSecond / 10},
      {24000, crl::kTicksPerSecond / 2},
      {7, 7 * (crl::kTicksPerSecond / 48000)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(decoder->Seek(c.seekTick)) << decoder->LastError();
    std::vector<float> block(2 * 4);
    ASSERT_EQ(decoder->Read(block.data(), 4), 4u) << c.frame;
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(block[2 * i], static_cast<float>(c.frame + i) / 48000.0f) << c.frame;
      EXPECT_FLOAT_EQ(block[2 * i + 1], -static_cast<float>(c.frame + i) / 48000.0f) << c.frame;
    }
  }
}

TEST(MediaClipAudioDecoderTest, FailuresSayWhyAndACancelledOpenSaysNothing) {
  std::string error;
  EXPECT_EQ(MediaClipAudioDecoderOpener()(Fixture("h264_576p.mp4").u16string(), -1, 48000, 2,
                                          nullptr, {}, error),
            nullptr);
  EXPECT_EQ(error, "The media has no decodable audio stream.");
  error = "stale";
  EXPECT_EQ(MediaClipAudioDecoderOpener()(
                Fixture("ramp.wav").u16string(), -1, 48000, 2, nullptr, [] { return true; }, error),
            nullptr);
  EXPECT_TRUE(error.empty()) << error;
}

TEST(MediaClipAudioDecoderTest, AnOpenDecoderCanBeHandedToANewJob) {
  std::string error;
  bool stop = false;
  const auto decoder = MediaClipAudioDecoderOpener()(
      Fixture("ramp.wav").u16string(), -1, 48000, 2, nullptr, [&stop] { return stop; }, error);
  ASSERT_NE(decoder, nullptr) << error;
  stop = true;
  std::vector<float> block(2 * 4);
  EXPECT_FALSE(decoder->Seek(crl::kTicksPerSecond / 10) && decoder->Read(block.data(), 4) == 4u);
  EXPECT_TRUE(decoder->WasCancelled());
  EXPECT_TRUE(decoder->IsUsable()) << "a cancelled job leaves the file open";

  decoder->SetCancelCheck([] { return false; });
  EXPECT_FALSE(decoder->WasCancelled());
  EXPECT_TRUE(decoder->LastError().empty());
  ASSERT_TRUE(decoder->Seek(crl::kTicksPerSecond / 10)) << decoder->LastError();
  ASSERT_EQ(decoder->Read(block.data(), 4), 4u);
  EXPECT_FLOAT_EQ(block[0], 4800.0f / 48000.0f);
}

}  // namespace
}  // namespace rhv::engine
