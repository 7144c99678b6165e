#include "ui/gpu_paint/gpu_painter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "gpu/runtime/interop.h"
#include "gpu/runtime/runtime_creation.h"
#include "gpu/runtime/runtime_software.h"
#include "gpu/software/device.h"
#include "gpu/software/executor.h"
#include "gpu/software/handles.h"
#include "gpu/software/resource.h"

namespace crl::ui::render {
namespace {

std::shared_ptr<gpu::RuntimeSoftware> SoftwareRuntime() {
  return gpu::RuntimeSoftware::Make(gpu::soft::Device::Create("painter test"),
                                    gpu::SoftwareAdapterCapabilities(gpu::SoftwareAdapterInfo()),
                                    {});
}

class GpuPainterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(painter.InitializeOn(runtime, window, 32, 16)); }
  // Records one frame through `draw` and submits it; false when the frame was skipped.
  template <typename Draw>
  bool Frame(Draw draw, std::array<float, 4> clear = {0, 0, 0, 1}) {
    DisplayList* list = painter.BeginFrame();
    return list && Record(list, draw, clear);
  }
  // Begins frames until one starts (the previous present may still be in flight).
  template <typename Draw>
  bool FrameWhenReady(Draw draw) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (DisplayList* list = painter.BeginFrame()) return Record(list, draw, {0, 0, 0, 1});
    }
    return false;
  }
  template <typename Draw>
  bool Record(DisplayList* list, Draw draw, std::array<float, 4> clear) {
    list->Reset();
    draw(*list);
    return painter.SubmitFrame(list, clear, 1);
  }

  std::shared_ptr<gpu::RuntimeSoftware> runtime = SoftwareRuntime();
  std::shared_ptr<gpu::HeadlessPresentation> window = std::make_shared<gpu::HeadlessPresentation>();
  GpuPainter painter;
};

TEST(GpuPainterSetupTest, RefusesMissingPiecesAndLeavesNothingOpen) {
  GpuPainter painter;
  auto window = std::make_shared<gpu::HeadlessPresentation>();
  EXPECT_FALSE(painter.InitializeOn(nullptr, window, 8, 8));
  EXPECT_FALSE(painter.InitializeOn(SoftwareRuntime(), nullptr, 8, 8));
  EXPECT_FALSE(painter.InitializeOn(SoftwareRuntime(), window, 0, 8));
  EXPECT_FALSE(painter.IsUsable());
  EXPECT_EQ(painter.BeginFrame(), nullptr);
}

// Without the atlas texture every text and icon would be invisible while the path reports
// itself usable; the window must stay on Cairo instead.
TEST(GpuPainterSetupTest, FailsWithoutTheAtlasTexture) {
  auto runtime = SoftwareRuntime();
  // The surface's buffers do not count against the budget; the atlas does.
  runtime->SetBudgetOverride(1);
  GpuPainter painter;
  EXPECT_FALSE(painter.InitializeOn(runtime, std::make_shared<gpu::HeadlessPresentation>(), 8, 8));
  EXPECT_FALSE(painter.IsUsable());
}

TEST_F(GpuPainterTest, EmptyFrameClearsToTheColourAndPresents) {
  painter.RequestCapture();
  ASSERT_TRUE(Frame([](DisplayList&) {}, {0, 1, 0, 1}));
  uint32_t w = 0, h = 0;
  const auto pixels = painter.TakeCapture(w, h);
  ASSERT_TRUE(pixels.has_value());
  ASSERT_EQ(w, 32u);
  ASSERT_EQ(h, 16u);
  EXPECT_EQ(static_cast<int>((*pixels)[1]), 255);  // B, G, R, A
  EXPECT_EQ(static_cast<int>((*pixels)[2]), 0);
  EXPECT_EQ(painter.PresentedFrames(), 1u);
  EXPECT_FALSE(painter.TakeCapture(w, h).has_value());
}

TEST_F(GpuPainterTest, AtlasIsUploadedOnlyWhenItChanged) {
  auto text = [](DisplayList& list) { list.Text({0, 0, 32, 16}, 0xFFFFFFFFu, u"Hi", 12, 0, 0); };
  ASSERT_TRUE(Frame(text));
  EXPECT_EQ(painter.AtlasUploads(), 1u);
  ASSERT_TRUE(FrameWhenReady(text));
  EXPECT_EQ(painter.AtlasUploads(), 1u);  // the same text comes from the atlas
  ASSERT_TRUE(FrameWhenReady([](DisplayList& list) { list.FillCircle({8, 8}, 5, 0xFFFF0000u); }));
  EXPECT_EQ(painter.AtlasUploads(), 2u);  // a new shape sprite
  painter.ResetTextAtlas();
  ASSERT_TRUE(FrameWhenReady(text));
  EXPECT_EQ(painter.AtlasUploads(), 3u);
}

TEST_F(GpuPainterTest, UndrawableCommandsAreCountedAsDeferred) {
  ASSERT_TRUE(Frame([](DisplayList& list) {
    list.FillPattern({0, 0, 8, 8}, 0xFF000000u, 1, 2);
    list.PushTransform({0, 1, -1, 0, 16, 0});  // a quarter turn
    list.FillRect({0, 0, 4, 4}, 0xFFFFFFFFu);
    list.PopTransform();
    list.FillRect({0, 0, 4, 4}, 0xFFFFFFFFu);
    ++list.unsupported;
  }));
  EXPECT_EQ(painter.LastFrameDeferred(), 1);
  EXPECT_EQ(painter.CommandsDeferred(), 1u);
  EXPECT_EQ(painter.CommandsUnsupported(), 1u);
}

// Pixel (x, y) of a B8G8R8A8 capture as {B, G, R, A}.
std::array<int, 4> PixelAt(const std::vector<std::byte>& pixels, uint32_t width, uint32_t x,
                           uint32_t y) {
  const size_t at = (size_t{y} * width + x) * 4;
  return {static_cast<int>(pixels[at]), static_cast<int>(pixels[at + 1]),
          static_cast<int>(pixels[at + 2]), static_cast<int>(pixels[at + 3])};
}

// The matrix maps a row of straight colour to the output row; the opacity applies to the result.
TEST_F(GpuPainterTest, ImagesWithAColourMatrixAreDrawnThroughIt) {
  const std::vector<uint32_t> red(4 * 4, 0xFFFF0000u);
  const int32_t slot = painter.UploadImage(7, red.data(), 4, 4, 1, false, false);
  ASSERT_GE(slot, 0);
  // Red to blue, plus a quarter of green from the offset row.
  const ColorMatrix swap{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0};
  painter.RequestCapture();
  ASSERT_TRUE(Frame([&](DisplayList& list) {
    list.ImageWithColorMatrix({0, 0, 4, 4}, slot, 1, 0, 0, 1, 1, swap, true);
    list.ImageWithColorMatrix({8, 0, 4, 4}, slot, 0.5f, 0, 0, 1, 1, swap, true);
    list.ImageWithColorMatrix({16, 0, 4, 4}, slot, 1, 0, 0, 1, 1, swap, false);  // not applied
  }));
  EXPECT_EQ(painter.LastFrameDeferred(), 0);
  uint32_t w = 0, h = 0;
  const auto pixels = painter.TakeCapture(w, h);
  ASSERT_TRUE(pixels.has_value());
  const std::array<int, 4> full = PixelAt(*pixels, w, 2, 2), half = PixelAt(*pixels, w, 10, 2),
                           plain = PixelAt(*pixels, w, 18, 2);
  EXPECT_NEAR(full[0], 255, 1);
  EXPECT_NEAR(full[1], 64, 1);
  EXPECT_NEAR(full[2], 0, 1);
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_NEAR(half[1], 32, 1);
  EXPECT_NEAR(plain[2], 255, 1);
  EXPECT_NEAR(plain[0], 0, 1);
}

std::shared_ptr<gpu::soft::Resource> SharedPicture(uint32_t width, uint32_t height, uint32_t argb) {
  gpu::soft::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = gpu::soft::Format::B8G8R8A8Unorm;
  desc.miscFlags = gpu::soft::kMiscShared;
  auto picture = gpu::soft::Resource::MakeTexture(desc);
  for (uint32_t row = 0; row < height; ++row) {
    auto* words = reinterpret_cast<uint32_t*>(picture->RowPointer(0, row));
    std::fill(words, words + width, argb);
  }
  return picture;
}

TEST_F(GpuPainterTest, SharedTexturesAreOpenedOncePerKeyAndDrawn) {
  const auto picture = SharedPicture(4, 4, 0xFF00FF00u);
  const gpu::soft::SharedHandle handle = gpu::soft::CreateSharedHandle(picture);
  const int32_t slot = painter.RegisterSharedTexture(21, handle, 4, 4);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(painter.RegisterSharedTexture(21, handle, 4, 4), slot);
  EXPECT_EQ(painter.ImageSlots(), 1u);
  EXPECT_EQ(painter.RegisterSharedTexture(22, 0, 4, 4), -1);
  EXPECT_EQ(painter.RegisterSharedTexture(23, handle + 1000, 4, 4), -1);  // not open
  EXPECT_EQ(painter.RegisterSharedTexture(24, handle, 0, 4), -1);
  gpu::soft::CloseSharedHandle(handle);  // what was opened stays open
  ASSERT_TRUE(Frame([&](DisplayList& list) { list.ImageFull({4, 4, 4, 4}, slot, 1); }));
  uint32_t w = 0, h = 0;
  // The back buffer read back outside a frame: the frame just presented is one of the chain's
  // buffers, the current one is the next to draw.
  ASSERT_TRUE(painter.CaptureBackBuffer(w, h).has_value());
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 16u);
  painter.RequestCapture();
  ASSERT_TRUE(FrameWhenReady([&](DisplayList& list) { list.ImageFull({4, 4, 4, 4}, slot, 1); }));
  const auto pixels = painter.TakeCapture(w, h);
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(PixelAt(*pixels, w, 5, 5), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(PixelAt(*pixels, w, 1, 1), (std::array<int, 4>{0, 0, 0, 255}));
  painter.MarkRuntimeLost();
  EXPECT_FALSE(painter.CaptureBackBuffer(w, h).has_value());
}

// Every presented frame signals the painter's own fence with the next value, and the GPU queue
// waits on another device's fence only for values beyond those already waited for.
TEST_F(GpuPainterTest, FencesOrderFramesAgainstTheSharedMediaDevice) {
  const gpu::soft::SharedHandle own = painter.FenceSharedHandle();
  ASSERT_NE(own, 0u);
  EXPECT_EQ(painter.FenceSharedHandle(), own);
  EXPECT_EQ(painter.LastSignalledFence(), 0u);
  ASSERT_TRUE(Frame([](DisplayList&) {}));
  ASSERT_TRUE(FrameWhenReady([](DisplayList&) {}));
  EXPECT_EQ(painter.LastSignalledFence(), 2u);
  const auto ownFence = gpu::soft::OpenSharedFence(own);
  ASSERT_NE(ownFence, nullptr);
  EXPECT_TRUE(ownFence->WaitFor(2, std::chrono::seconds(5)));

  auto media = std::make_shared<gpu::soft::Fence>(0);
  const gpu::soft::SharedHandle mediaHandle = gpu::soft::CreateSharedHandle(media);
  EXPECT_FALSE(painter.WaitForFence(0, 1));
  EXPECT_FALSE(painter.WaitForFence(mediaHandle, 0));
  ASSERT_TRUE(painter.WaitForFence(mediaHandle, 5));
  const gpu::SubmitTicket after = runtime->Signal(gpu::QueueKind::Direct);
  EXPECT_EQ(runtime->Wait(after, 20), gpu::TicketStatus::Pending);
  // Already covered: no new wait, even on a device that would refuse one.
  runtime->Device().Faults().FailNext(gpu::soft::FaultKind::OpenShared, gpu::soft::kFail);
  EXPECT_TRUE(painter.WaitForFence(mediaHandle, 3));
  media->Signal(5);
  EXPECT_EQ(runtime->Wait(after, 5000), gpu::TicketStatus::Complete);
  gpu::soft::CloseSharedHandle(mediaHandle);
}

// A device that refuses every present marks the painter failed on the limit's frame, not
// before; one good frame in between starts the count again.
TEST_F(GpuPainterTest, RepeatedRefusedFramesMarkThePainterFailed) {
  auto& faults = runtime->Device().Faults();
  // Each frame starts on an idle queue, so that the refused present is the frame's only failure.
  auto idle = [&] { runtime->Wait(runtime->Signal(gpu::QueueKind::Direct), 5000); };
  for (uint32_t i = 0; i + 1 < GpuPainter::kFailureLimit; ++i) {
    idle();
    faults.FailNext(gpu::soft::FaultKind::Present, gpu::soft::kFail);
    ASSERT_FALSE(FrameWhenReady([](DisplayList&) {}));
  }
  EXPECT_EQ(painter.ConsecutiveFailures(), GpuPainter::kFailureLimit - 1);
  EXPECT_TRUE(painter.IsUsable());
  idle();
  ASSERT_TRUE(FrameWhenReady([](DisplayList&) {}));
  EXPECT_EQ(painter.ConsecutiveFailures(), 0u);
  for (uint32_t i = 0; i < GpuPainter::kFailureLimit; ++i) {
    EXPECT_TRUE(painter.IsUsable()) << i;
    idle();
    faults.FailNext(gpu::soft::FaultKind::Present, gpu::soft::kFail);
    FrameWhenReady([](DisplayList&) {});
  }
  EXPECT_FALSE(painter.IsUsable());
  EXPECT_EQ(painter.FramesRefused(), 2 * GpuPainter::kFailureLimit - 1);
}

// A frame completion that never arrives skips every frame; past the latency deadline those
// skipped frames count toward the fallback instead of stalling painting for ever.
TEST_F(GpuPainterTest, LostCompletionFallsBackAfterTheDeadline) {
  ASSERT_TRUE(Frame([](DisplayList&) {}));
  DisplayList* list = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!list && std::chrono::steady_clock::now() < deadline)
    list = painter.BeginFrame();
  ASSERT_NE(list, nullptr);
  const auto executor = runtime->QueueExecutor(gpu::QueueKind::Direct);
  executor->Stall();  // this frame's present never completes
  ASSERT_TRUE(painter.SubmitFrame(list, {0, 0, 0, 1}, 1));
  painter.SetLatencyDeadline(std::chrono::hours(1));
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(painter.BeginFrame(), nullptr);
  EXPECT_GE(painter.FramesPacedOut(), 300u);
  EXPECT_TRUE(painter.IsUsable());  // within the deadline, skipped frames are normal pacing
  painter.SetLatencyDeadline(std::chrono::milliseconds(0));
  for (uint32_t i = 0; i < GpuPainter::kFailureLimit; ++i)
    EXPECT_EQ(painter.BeginFrame(), nullptr);
  EXPECT_FALSE(painter.IsUsable());
  executor->Resume();
}

TEST_F(GpuPainterTest, ImagesKeepTheirSlotUntilSizeOrFlagsChange) {
  const std::vector<uint32_t> red(4 * 4, 0xFFFF0000u), wide(8 * 4, 0xFF00FF00u);
  const int32_t slot = painter.UploadImage(7, red.data(), 4, 4, 1, true, false);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(painter.UploadImage(7, red.data(), 4, 4, 1, true, false), slot);
  EXPECT_EQ(painter.UploadImage(7, red.data(), 4, 4, 2, true, false), slot);   // new version
  EXPECT_EQ(painter.UploadImage(7, wide.data(), 8, 4, 3, true, false), slot);  // new texture
  EXPECT_EQ(painter.ImageSlots(), 1u);
  EXPECT_EQ(painter.UploadImage(8, nullptr, 4, 4, 1, true, false), -1);
  EXPECT_EQ(painter.UploadImage(0, red.data(), 4, 4, 1, true, false), -1);
  EXPECT_EQ(painter.UploadImage(9, red.data(), 0, 4, 1, true, false), -1);
}

TEST_F(GpuPainterTest, ReleasedImageIsRetiredFourFramesLaterAndItsSlotReused) {
  const std::vector<uint32_t> red(4 * 4, 0xFFFF0000u);
  const int32_t slot = painter.UploadImage(7, red.data(), 4, 4, 1, true, false);
  ASSERT_GE(slot, 0);
  painter.ReleaseImage(7);
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_TRUE(painter.ImageSlotOccupied(slot)) << frame;
    ASSERT_TRUE(FrameWhenReady([](DisplayList&) {}));
  }
  EXPECT_TRUE(painter.ImageSlotOccupied(slot));  // emptied when the next frame starts
  ASSERT_TRUE(FrameWhenReady([](DisplayList&) {}));
  EXPECT_FALSE(painter.ImageSlotOccupied(slot));
  EXPECT_EQ(painter.RetiredImages(), 1u);
  EXPECT_EQ(painter.UploadImage(11, red.data(), 4, 4, 1, true, false), slot);
  EXPECT_EQ(painter.ImageSlots(), 1u);
}

TEST_F(GpuPainterTest, UploadedImageIsDrawnFromItsTexture) {
  const std::vector<uint32_t> red(4 * 4, 0xFFFF0000u);
  const int32_t slot = painter.UploadImage(7, red.data(), 4, 4, 1, true, false);
  ASSERT_GE(slot, 0);
  painter.RequestCapture();
  ASSERT_TRUE(Frame([&](DisplayList& list) { list.ImageFull({8, 4, 8, 8}, slot, 1); }));
  EXPECT_EQ(painter.LastFrameDeferred(), 0);
  uint32_t w = 0, h = 0;
  const auto pixels = painter.TakeCapture(w, h);
  ASSERT_TRUE(pixels.has_value());
  auto at = [&](uint32_t x, uint32_t y, int channel) {
    return static_cast<int>((*pixels)[(size_t{y} * w + x) * 4 + static_cast<size_t>(channel)]);
  };
  EXPECT_EQ(at(10, 6, 2), 255);  // red inside the image
  EXPECT_EQ(at(10, 6, 1), 0);
  EXPECT_EQ(at(2, 6, 2), 0);  // background outside
}

TEST_F(GpuPainterTest, BeginFrameTwiceBeforePresentPollsOnce) {
  DisplayList* first = painter.BeginFrame();
  ASSERT_NE(first, nullptr);
  DisplayList* second = painter.BeginFrame();  // latency already satisfied: no new poll
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(painter.FramesPacedOut(), 0u);
  EXPECT_TRUE(painter.SubmitFrame(second, {0, 0, 0, 1}, 1));
}

TEST_F(GpuPainterTest, LostRuntimeMakesThePainterUnusable) {
  painter.MarkRuntimeLost();
  EXPECT_FALSE(painter.IsUsable());
  EXPECT_EQ(painter.BeginFrame(), nullptr);
}

TEST(TimingRingTest, SummaryPicksSortedIndicesAndOverwritesPastCapacity) {
  TimingRing ring;
  EXPECT_EQ(ring.Summary().samples, 0u);
  for (int i = 0; i < 100; ++i)
    ring.Add(99 - i, static_cast<size_t>(i));
  TimingSummary s = ring.Summary();
  EXPECT_EQ(s.median, 50);
  EXPECT_EQ(s.p99, 99);
  EXPECT_EQ(s.maximum, 99);
  EXPECT_EQ(s.samples, 100u);

  TimingRing full;
  for (size_t i = 0; i < TimingRing::kCapacity + 10; ++i)
    full.Add(i < TimingRing::kCapacity ? 1.0 : 7.0, i);
  s = full.Summary();
  EXPECT_EQ(s.samples, TimingRing::kCapacity);
  EXPECT_EQ(s.maximum, 7.0);
}

}  // namespace
}  // namespace crl::ui::render
