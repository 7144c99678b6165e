#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gpu/runtime/swap_chain.h"
#include "gpu/runtime/tests/runtime_fixture.h"
#include "gpu/runtime/window_surface.h"

namespace crl::gpu {
namespace {

using testing::kDeadlineMs;
using testing::MakeRuntime;
using testing::StalledQueue;

SurfaceDesc Desc(std::uint32_t width, std::uint32_t height, std::uint32_t buffers = 3) {
  SurfaceDesc desc;
  desc.width = width;
  desc.height = height;
  desc.bufferCount = buffers;
  desc.debugName = "crli window";
  return desc;
}

struct Surface {
  std::shared_ptr<RuntimeSoftware> runtime = MakeRuntime();
  std::shared_ptr<HeadlessPresentation> window = std::make_shared<HeadlessPresentation>();
  std::shared_ptr<SwapChainSoftware> chain;

  explicit Surface(const SurfaceDesc& desc) {
    chain =
        std::dynamic_pointer_cast<SwapChainSoftware>(CreateWindowSurface(runtime, window, desc));
  }
};

TEST(WindowSurface, CreationRefusesWhatCannotPresent) {
  auto runtime = MakeRuntime();
  auto window = std::make_shared<HeadlessPresentation>();
  EXPECT_EQ(CreateWindowSurface(nullptr, window, Desc(8, 8)), nullptr);
  EXPECT_EQ(CreateWindowSurface(runtime, nullptr, Desc(8, 8)), nullptr);
  EXPECT_EQ(CreateWindowSurface(runtime, window, Desc(0, 8)), nullptr);
  EXPECT_EQ(CreateWindowSurface(runtime, window, Desc(8, 0)), nullptr);
  runtime->Device().Faults().FailNext(soft::FaultKind::SwapChain, soft::kFail);
  EXPECT_EQ(CreateWindowSurface(runtime, window, Desc(8, 8)), nullptr);
  runtime->Device().Faults().FailNext(soft::FaultKind::Texture, soft::kOutOfMemory, 1);
  EXPECT_EQ(CreateWindowSurface(runtime, window, Desc(8, 8)), nullptr);
  auto noDirect = MakeRuntime([](soft::Device& device) {
    device.Faults().FailNext(soft::FaultKind::CommandQueue, soft::kFail);
  });
  EXPECT_EQ(CreateWindowSurface(noDirect, window, Desc(8, 8)), nullptr);
  EXPECT_NE(CreateWindowSurface(runtime, window, Desc(8, 8)), nullptr);
}

TEST(WindowSurface, AtLeastTwoBuffersAreMadeAndNamedAsChainBuffers) {
  for (std::uint32_t requested : {0u, 1u, 2u, 3u}) {
    Surface s(Desc(5, 3, requested));
    ASSERT_NE(s.chain, nullptr);
    const std::uint32_t expected = requested < 2 ? 2 : requested;
    EXPECT_EQ(s.chain->BufferCount(), expected);
    EXPECT_TRUE(s.chain->IsValid());
    EXPECT_EQ(s.chain->Size(), PackSize(5, 3));
    for (std::uint32_t i = 0; i < expected; ++i) {
      const ResourceHandle buffer = s.chain->CurrentBuffer();
      EXPECT_EQ(buffer.id.slot, 0xF0000000u + i);
      EXPECT_EQ(buffer.lease->ByteSize(), 5u * 3u * 4u);
      ASSERT_TRUE(s.chain->Present().IsValid());
    }
    EXPECT_EQ(s.chain->CurrentBuffer().id.slot, 0xF0000000u);
  }
}

TEST(WindowSurface, PresentShowsWhatWasDrawnIntoTheBuffer) {
  Surface s(Desc(3, 2));
  ASSERT_NE(s.chain, nullptr);
  const ResourceHandle buffer = s.chain->CurrentBuffer();
  ASSERT_TRUE(s.runtime->ClearTexture(buffer, {0.0f, 1.0f, 0.0f, 1.0f}).IsValid());
  const SubmitTicket shown = s.chain->Present();
  ASSERT_EQ(s.runtime->Wait(shown, kDeadlineMs), TicketStatus::Complete);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::vector<std::byte> frame = s.window->LastFrame(&width, &height);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  ASSERT_EQ(frame.size(), 24u);
  for (std::size_t i = 0; i < frame.size(); i += 4) {
    EXPECT_EQ(static_cast<int>(frame[i]), 0);
    EXPECT_EQ(static_cast<int>(frame[i + 1]), 255);
    EXPECT_EQ(static_cast<int>(frame[i + 3]), 255);
  }
  EXPECT_EQ(s.window->FramesShown(), 1u);
}

TEST(WindowSurface, TearingIsUsedOnlyWhenAskedForAndSupported) {
  struct Row {
    bool asked;
    bool supported;
    std::uint32_t interval;
  };
  for (const Row& row : {Row{true, false, 1}, Row{true, true, 0}, Row{false, true, 1}}) {
    auto runtime = MakeRuntime();
    auto window = std::make_shared<HeadlessPresentation>();
    window->SetTearingSupported(row.supported);
    SurfaceDesc desc = Desc(4, 4);
    desc.allowTearing = row.asked ? 1 : 0;
    auto chain =
        std::dynamic_pointer_cast<SwapChainSoftware>(CreateWindowSurface(runtime, window, desc));
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(chain->Present().IsValid());
    EXPECT_EQ(chain->LastSyncInterval(), row.interval);
  }
}

TEST(WindowSurface, AnOccludedWindowCountsEveryPresentTwice) {
  Surface s(Desc(4, 4));
  s.window->SetOccluded(true);
  ASSERT_TRUE(s.chain->Present().IsValid());
  ASSERT_TRUE(s.chain->Present().IsValid());
  s.window->SetOccluded(false);
  ASSERT_TRUE(s.chain->Present().IsValid());
  EXPECT_EQ(s.chain->PresentCount(), 3u);
  EXPECT_EQ(s.chain->OccludedCount(), 2u);
  // A failed present is not counted.
  s.runtime->Device().Faults().FailNext(soft::FaultKind::Present, soft::kDxgiDeviceRemoved);
  EXPECT_FALSE(s.chain->Present().IsValid());
  EXPECT_EQ(s.chain->PresentCount(), 3u);
}

TEST(WindowSurface, WaitForFrameHoldsTheCallerToTheFrameLatency) {
  Surface s(Desc(4, 4));
  StalledQueue stall(*s.runtime, QueueKind::Direct);
  EXPECT_TRUE(s.chain->WaitForFrame(0));
  ASSERT_TRUE(s.chain->Present().IsValid());
  EXPECT_FALSE(s.chain->WaitForFrame(0));  // one frame ahead already
  stall.Resume();
  EXPECT_TRUE(s.chain->WaitForFrame(kDeadlineMs));
}

TEST(WindowSurface, ResizeRemakesTheBuffersOnceOldHandlesAreDropped) {
  Surface s(Desc(4, 4));
  EXPECT_TRUE(s.chain->Resize(PackSize(4, 4)));
  EXPECT_FALSE(s.chain->Resize(PackSize(0, 4)));
  EXPECT_FALSE(s.chain->Resize(PackSize(4, 0)));
  {
    const ResourceHandle held = s.chain->CurrentBuffer();
    EXPECT_FALSE(s.chain->Resize(PackSize(6, 2)));
    EXPECT_EQ(s.chain->Size(), PackSize(4, 4));
    EXPECT_TRUE(s.chain->IsValid());
  }
  ASSERT_TRUE(s.chain->Resize(PackSize(6, 2)));
  EXPECT_EQ(s.chain->Size(), PackSize(6, 2));
  EXPECT_EQ(s.chain->CurrentBuffer().lease->ByteSize(), 6u * 2u * 4u);
  const SubmitTicket shown = s.chain->Present();
  ASSERT_EQ(s.runtime->Wait(shown, kDeadlineMs), TicketStatus::Complete);
  std::uint32_t width = 0;
  s.window->LastFrame(&width);
  EXPECT_EQ(width, 6u);
}

TEST(WindowSurface, TheSurfaceKeepsItsRuntimeAlive) {
  std::weak_ptr<RuntimeSoftware> weak;
  std::shared_ptr<WindowSurface> surface;
  {
    auto runtime = MakeRuntime();
    weak = runtime;
    surface = CreateWindowSurface(runtime, std::make_shared<HeadlessPresentation>(), Desc(2, 2));
  }
  EXPECT_FALSE(weak.expired());
  surface.reset();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace crl::gpu
