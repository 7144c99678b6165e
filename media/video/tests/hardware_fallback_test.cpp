#include <gtest/gtest.h>

#include "media/hardware/testing/scripted_decode_device.h"
#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "media/video/tests/video_test_media.h"
#include "media/video/video_decoder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using rhv::media::testing::Fixture;
using rhv::media::testing::ScopedDecodeConfig;
using rhv::media::testing::ScriptedDecodeDevice;
using Script = ScriptedDecodeDevice::Script;

std::unique_ptr<DecodeMemoryBudget> Unlimited() {
  return std::make_unique<DecodeMemoryBudget>(0, 0.0);
}

std::size_t Reservations() {
  HardwareDecodeConfig& config = HardwareDecodeConfig::Get();
  std::lock_guard lock(config.mutex);
  return config.budget ? config.budget->ReservationCount() : 0;
}

TEST(HardwareFallbackTest, WithoutADeviceDecodingStaysInSoftware) {
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item("h264_576p.mp4")));
  EXPECT_FALSE(decoder.IsHardwareAccelerated());
}

TEST(HardwareFallbackTest, SessionHoldsItsReservationWhileTheDecoderIsOpen) {
  auto device = std::make_shared<ScriptedDecodeDevice>(Script{});
  ScopedDecodeConfig config(device, Unlimited());
  {
    VideoDecoder decoder = VideoDecoder::Create();
    ASSERT_TRUE(decoder.Open(Item("h264_576p.mp4"))) << decoder.LastError();
    EXPECT_TRUE(decoder.IsHardwareAccelerated());
    EXPECT_EQ(Reservations(), 1u);
    ASSERT_EQ(device->PoolRequests().size(), 1u);
    EXPECT_EQ(device->PoolRequests()[0].width, 720);
  }
  EXPECT_EQ(Reservations(), 0u);
}

TEST(HardwareFallbackTest, WhatKeepsHardwareOut) {
  struct Case {
    const char* what;
    Script script;
    bool softwareOnly;
    std::int64_t memoryLimit;
  };
  Script noOffer;
  noOffer.offersDecoder = false;
  Script noDecoder;
  noDecoder.hasVideoDecoder = false;
  const Case cases[] = {
      {"software decoding asked for", Script{}, true, 0},
      {"the codec offers no hardware decoder", noOffer, false, 0},
      {"the device has no decoder", noDecoder, false, 0},
      {"the budget has no room", Script{}, false, 1000},
  };
  for (const Case& c : cases) {
    auto device = std::make_shared<ScriptedDecodeDevice>(c.script);
    ScopedDecodeConfig config(device, std::make_unique<DecodeMemoryBudget>(c.memoryLimit, 0.0));
    project::MediaItem item = Item("h264_576p.mp4");
    item.softwareDecodeOnly = c.softwareOnly;
    VideoDecoder decoder = VideoDecoder::Create();
    ASSERT_TRUE(decoder.Open(item)) << c.what;
    EXPECT_FALSE(decoder.IsHardwareAccelerated()) << c.what;
    EXPECT_EQ(Reservations(), 0u) << c.what;
    if (c.softwareOnly) {
      EXPECT_TRUE(device->Calls().empty()) << c.what;
    }
    auto frame = decoder.ReadFrame();
    ASSERT_TRUE(frame) << c.what;
    EXPECT_EQ(frame->layout, kLayoutBgra8);
  }
}

TEST(HardwareFallbackTest, HardwarePicturesAreHandedOutWithoutACopy) {
  Script script;
  script.framesAreHardware = true;
  auto device = std::make_shared<ScriptedDecodeDevice>(script);
  ScopedDecodeConfig config(device, Unlimited());
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item("h264_576p.mp4")));
  const std::optional<VideoFrame> frame = decoder.ReadFrame();
  ASSERT_TRUE(frame) << decoder.LastError();
  EXPECT_TRUE(frame->onGpu);
  EXPECT_EQ(frame->layout, kLayoutDecoderSurface);
  EXPECT_FALSE(frame->pixels);
  ASSERT_TRUE(frame->gpuPicture.texture);
  EXPECT_EQ(frame->gpuPicture.fenceValue, 42u);
  EXPECT_EQ(frame->keepAlive, frame->gpuPicture.texture->lease);
  EXPECT_EQ(frame->width, 720);
  EXPECT_TRUE(decoder.IsHardwareAccelerated());
}

TEST(HardwareFallbackTest, FailingFirstPictureContinuesInSoftwareFromTheTarget) {
  Script script;
  script.framesAreHardware = true;
  script.importValid = false;
  auto device = std::make_shared<ScriptedDecodeDevice>(script);
  ScopedDecodeConfig config(device, Unlimited());
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item("h264_576p.mp4")));
  ASSERT_TRUE(decoder.IsHardwareAccelerated());
  ASSERT_TRUE(decoder.Seek(4 * kFrame25));
  std::vector<std::int64_t> times;
  while (auto frame = decoder.ReadFrame()) {
    EXPECT_FALSE(frame->onGpu);
    EXPECT_EQ(frame->layout, kLayoutBgra8);
    times.push_back(frame->time);
  }
  EXPECT_EQ(decoder.LastError(), "");
  EXPECT_FALSE(decoder.IsHardwareAccelerated());
  EXPECT_EQ(Reservations(), 0u);  // the session is gone with its reservation
  // Decoding restarts at the key picture before the target and reads forward to the end.
  ASSERT_FALSE(times.empty());
  EXPECT_LE(times.front(), 4 * kFrame25);
  EXPECT_EQ(times.back(), 9 * kFrame25);
}

}  // namespace
}  // namespace rhv::media
