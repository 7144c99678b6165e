#include "media/hardware/hardware_decode_session.h"

#include <gtest/gtest.h>

#include "media/hardware/testing/scripted_decode_device.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace rhv::media {
namespace {

using testing::ScriptedDecodeDevice;
using Script = ScriptedDecodeDevice::Script;

const std::u16string kNoDecoder =
    u"This build or this adapter has no hardware video decoder, so the source plays through "
    u"software "
    u"decoding.";

DecodeStreamInfo Hd(std::int32_t depth = 8) {
  DecodeStreamInfo stream;
  stream.codecKind = kCodecKindH264;
  stream.width = 1920;
  stream.height = 1080;
  stream.level = 41;
  stream.bitDepth = depth;
  return stream;
}

struct CodecContext {
  CodecContext() : context(avcodec_alloc_context3(nullptr)) {}
  ~CodecContext() { avcodec_free_context(&context); }
  AVCodecContext* context;
};

TEST(HardwareDecodeSessionTest, OpenFailuresLeaveNothingReserved) {
  struct Case {
    const char* what;
    Script script;
    bool withDevice;
    bool withBudget;
    std::u16string message;
  };
  Script noDecoder;
  noDecoder.hasVideoDecoder = false;
  Script noContext;
  noContext.allocateContext = false;
  Script noInit;
  noInit.initializeContext = false;
  const Case cases[] = {
      {"no device", Script{}, false, true, kNoDecoder},
      {"no budget", Script{}, true, false, kNoDecoder},
      {"no decoder on the device", noDecoder, true, true, kNoDecoder},
      {"context not allocated", noContext, true, true,
       u"The hardware decode device could not be allocated."},
      {"context not initialised", noInit, true, true,
       u"The hardware decode device could not be initialized on this adapter."},
  };
  for (const Case& c : cases) {
    auto device = std::make_shared<ScriptedDecodeDevice>(c.script);
    DecodeMemoryBudget budget(0, 0);
    std::u16string error;
    {
      HardwareDecodeSession session;
      EXPECT_FALSE(session.Open(c.withDevice ? device : nullptr, c.withBudget ? &budget : nullptr,
                                Hd(), &error))
          << c.what;
      EXPECT_FALSE(session.IsOpen()) << c.what;
    }
    EXPECT_EQ(error, c.message) << c.what;
    EXPECT_EQ(budget.ReservationCount(), 0u) << c.what;
  }
}

TEST(HardwareDecodeSessionTest, BudgetRefusalCarriesItsMessage) {
  auto device = std::make_shared<ScriptedDecodeDevice>(Script{});
  DecodeMemoryBudget budget(1000, 0);
  HardwareDecodeSession session;
  std::u16string error;
  EXPECT_FALSE(session.Open(device, &budget, Hd(), &error));
  EXPECT_EQ(error, budget.Evaluate(Hd()).message);
  // The device was never asked for a context.
  EXPECT_EQ(device->Calls(), std::vector<std::string>{"HasVideoDecoder"});
}

TEST(HardwareDecodeSessionTest, ReservationIsHeldWhileTheSessionLives) {
  auto device = std::make_shared<ScriptedDecodeDevice>(Script{});
  DecodeMemoryBudget budget(0, 0);
  {
    HardwareDecodeSession session;
    ASSERT_TRUE(session.Open(device, &budget, Hd(), nullptr));
    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(budget.ReservationCount(), 1u);
    EXPECT_EQ(session.Reservation().poolFrames, 6);
  }
  EXPECT_EQ(budget.ReservationCount(), 0u);
  EXPECT_EQ(device->Calls(),
            (std::vector<std::string>{"HasVideoDecoder", "AllocateDeviceContext",
                                      "InitializeDeviceContext", "ReleaseDeviceContext"}));
  // A session never opens twice.
  HardwareDecodeSession session;
  ASSERT_TRUE(session.Open(device, &budget, Hd(), nullptr));
  std::u16string error;
  EXPECT_FALSE(session.Open(device, &budget, Hd(), &error));
  EXPECT_EQ(budget.ReservationCount(), 1u);
}

TEST(HardwareDecodeSessionTest, FramePoolMatchesTheReservation) {
  struct Case {
    const char* what;
    Script script;
    bool open;
    std::int32_t depth;
    bool created;
    std::u16string message;
  };
  Script noPool;
  noPool.allocatePool = false;
  Script noInit;
  noInit.initializePool = false;
  const Case cases[] = {
      {"8-bit", Script{}, true, 8, true, u""},
      {"10-bit", Script{}, true, 10, true, u""},
      {"not open", Script{}, false, 8, false, u"The decode session is not open."},
      {"pool not allocated", noPool, true, 8, false,
       u"The decode frame pool could not be allocated."},
      {"pool not initialised", noInit, true, 8, false,
       u"The decode frame pool could not be created at this size and format."},
  };
  for (const Case& c : cases) {
    auto device = std::make_shared<ScriptedDecodeDevice>(c.script);
    DecodeMemoryBudget budget(0, 0);
    HardwareDecodeSession session;
    if (c.open) {
      ASSERT_TRUE(session.Open(device, &budget, Hd(c.depth), nullptr)) << c.what;
    }
    CodecContext codec;
    std::u16string error;
    EXPECT_EQ(session.CreateFramePool(codec.context, &error), c.created) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    if (c.open) {
      ASSERT_EQ(device->PoolRequests().size(), 1u) << c.what;
      const HardwareFramePoolRequest request = device->PoolRequests()[0];
      EXPECT_EQ(request.tenBit, c.depth > 8) << c.what;
      EXPECT_EQ(request.width, 1920);
      EXPECT_EQ(request.height, 1080);
      EXPECT_EQ(request.initialPoolSize, session.Reservation().poolFrames);
    }
  }
}

TEST(HardwareDecodeSessionTest, ImportKeepsTheFrameAliveThroughTheLease) {
  struct Case {
    const char* what;
    bool hardwareFrames;
    bool importValid;
    bool imported;
  };
  for (const Case c :
       {Case{"hardware picture", true, true, true}, Case{"software frame", false, true, false},
        Case{"import refused", true, false, false}}) {
    Script script;
    script.framesAreHardware = c.hardwareFrames;
    script.importValid = c.importValid;
    auto device = std::make_shared<ScriptedDecodeDevice>(script);
    DecodeMemoryBudget budget(0, 0);
    HardwareDecodeSession session;
    ASSERT_TRUE(session.Open(device, &budget, Hd(10), nullptr));

    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_GRAY8;
    frame->width = 16;
    frame->height = 8;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    AVBufferRef* buffer = frame->buf[0];
    EXPECT_EQ(session.IsHardwarePicture(*frame), c.hardwareFrames) << c.what;
    const HardwareDecodedPicture picture = session.Import(*frame);
    ASSERT_EQ(static_cast<bool>(picture.texture), c.imported) << c.what;
    if (c.imported) {
      EXPECT_EQ(picture.texture->format, kRuntimeTextureP010);
      EXPECT_EQ(picture.texture->width, 16);
      EXPECT_EQ(picture.subresource, 3u);
      EXPECT_EQ(picture.fenceValue, 42u);
      // The clone in the lease holds the surface after the decoder lets its frame go.
      EXPECT_EQ(av_buffer_get_ref_count(buffer), 2);
    }
    av_frame_free(&frame);
  }
}

}  // namespace
}  // namespace rhv::media
