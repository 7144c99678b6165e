#include "gpu/device/graphics_device.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/software/handles.h"
#include "platform/testing/test_sync.h"

namespace crl::ui {
namespace {

namespace soft = gpu::soft;
using crl::platform::test_sync::Gate;
using crl::platform::test_sync::kDeadline;
using namespace std::chrono_literals;

class GraphicsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { device_ = GraphicsDevice::Create(true, true, 0); }
  void TearDown() override {
    GraphicsDevice::SetSharedTexturesEnabled(false);
    GraphicsDevice::SetUiFenceHandle(0);
  }
  std::shared_ptr<GraphicsDevice> device_;
};

TEST_F(GraphicsDeviceTest, OnlyTheSoftwareAdapterExistsAndNeedsWarpAllowed) {
  EXPECT_EQ(GraphicsDevice::Create(false, true, 0), nullptr);
  const auto device = GraphicsDevice::Create(true, false, 0x1234567890ull);
  ASSERT_NE(device, nullptr) << "an unknown adapter falls back to the preferred one";
  EXPECT_FALSE(device->hardware);
  EXPECT_FALSE(device->videoDevice);
  EXPECT_TRUE(device->atLeast11_0);
  EXPECT_TRUE(device->atLeast10_0);
  EXPECT_EQ(device->adapterDescription, u"Software Adapter");
  EXPECT_NE(device->Device(), nullptr);
  EXPECT_NE(device->Context(), nullptr);
  EXPECT_TRUE(device->QueryVideoMemory().valid);
}

TEST_F(GraphicsDeviceTest, ShortOrNegativeWaitsBehaveAsATryAndRaiseTheHandOff) {
  Gate held;
  Gate release;
  std::thread worker([&] {
    device_->Lock();
    held.Open();
    release.Wait();
    device_->Unlock();
  });
  ASSERT_TRUE(held.Wait());
  for (const std::int32_t microseconds : {0, -5}) {
    EXPECT_FALSE(device_->TryLockFor(microseconds));
    EXPECT_TRUE(device_->HandOffPending());
  }
  EXPECT_FALSE(device_->TryLockFor(1000)) << "a real wait ends at its deadline";
  release.Open();
  worker.join();
  EXPECT_TRUE(device_->TryLock());
  EXPECT_FALSE(device_->HandOffPending()) << "a successful attempt lowers the flag";
  EXPECT_TRUE(device_->TryLock()) << "the lock is recursive";
  device_->Unlock();
  device_->Unlock();
}

TEST_F(GraphicsDeviceTest, AWorkerStepsAsideUntilTheInterfaceThreadHasHadItsTurn) {
  // A worker holds the device; the interface thread fails to get it and raises the flag.
  device_->Lock();
  std::atomic<bool> uiFailed{false};
  std::thread ui([&] { uiFailed = !device_->TryLock(); });
  ui.join();
  ASSERT_TRUE(uiFailed.load());
  device_->Unlock();

  // Another worker asks for the device while the flag is up: it waits for the interface.
  std::atomic<int> order{0};
  std::atomic<int> uiTurn{0};
  std::atomic<int> workerTurn{0};
  Gate workerWaiting;
  std::thread worker([&] {
    workerWaiting.Open();
    device_->Lock();
    workerTurn = ++order;
    device_->Unlock();
  });
  ASSERT_TRUE(workerWaiting.Wait());
  std::thread uiAgain([&] {
    ASSERT_TRUE(device_->TryLock());
    uiTurn = ++order;
    device_->Unlock();
  });
  uiAgain.join();
  worker.join();
  // Either the worker still waited when the interface got the device (its turn came second),
  // or its 50 ms ran out first and it lowered the flag itself.
  if (workerTurn.load() == 1) {
    EXPECT_FALSE(device_->HandOffPending());
  } else {
    EXPECT_EQ(uiTurn.load(), 1);
  }
}

TEST_F(GraphicsDeviceTest, AWorkerLowersAnUnansweredHandOffAfterFiftyMilliseconds) {
  device_->Lock();
  std::thread ui([&] { EXPECT_FALSE(device_->TryLock()); });
  ui.join();
  device_->Unlock();
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    device_->Lock();
    device_->Unlock();
  });
  worker.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 49ms);
  EXPECT_FALSE(device_->HandOffPending());
  // With the flag down, the next worker takes the device at once.
  device_->Lock();
  device_->Unlock();
}

TEST_F(GraphicsDeviceTest, TheHolderOfTheLockTakesItAgainWithoutWaitingForTheHandOff) {
  device_->Lock();
  std::thread ui([&] { EXPECT_FALSE(device_->TryLock()); });
  ui.join();
  ASSERT_TRUE(device_->HandOffPending());
  device_->Lock();  // nested: a wait here could never be answered
  EXPECT_TRUE(device_->HandOffPending()) << "the nested lock did not sit out the hand-off";
  device_->Unlock();
  device_->Unlock();
}

TEST_F(GraphicsDeviceTest, InterfaceAttemptsCountAsRecentForFiftyThousandMicroseconds) {
  std::int64_t now = 1'000'000;
  device_->SetClockForTesting([&] { return now; });
  EXPECT_FALSE(device_->UiWantedRecently());
  EXPECT_TRUE(device_->TryLock());
  device_->Unlock();
  EXPECT_TRUE(device_->UiWantedRecently());
  now += 50'000;
  EXPECT_TRUE(device_->UiWantedRecently());
  now += 1;
  EXPECT_FALSE(device_->UiWantedRecently());
}

TEST_F(GraphicsDeviceTest, FencesAreSignalledOnlyWhileTexturesAreShared) {
  EXPECT_EQ(device_->SignalFence(), 0u);
  EXPECT_EQ(device_->EnsureSharedFence(), 0u);
  GraphicsDevice::SetSharedTexturesEnabled(true);
  const soft::SharedHandle handle = device_->EnsureSharedFence();
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(device_->SignalFence(), 1u);
  EXPECT_EQ(device_->SignalFence(), 2u);
  const GraphicsDevice::FenceSlot slot = GraphicsDevice::LatestSharedFence();
  EXPECT_EQ(slot.handle, handle);
  EXPECT_EQ(slot.value, 2u);
  const auto fence = soft::OpenSharedFence(handle);
  ASSERT_NE(fence, nullptr);
  EXPECT_TRUE(fence->WaitFor(2, kDeadline));
}

TEST_F(GraphicsDeviceTest, AFailedFenceSetUpIsNotRetried) {
  GraphicsDevice::SetSharedTexturesEnabled(true);
  device_->Device()->Faults().FailNext(soft::FaultKind::SharedHandle, soft::kFail);
  EXPECT_EQ(device_->EnsureSharedFence(), 0u);
  EXPECT_EQ(device_->EnsureSharedFence(), 0u);
  EXPECT_EQ(device_->SignalFence(), 0u);
}

TEST_F(GraphicsDeviceTest, TheLatestFenceBelongsToTheDeviceThatSignalledAndEndsWithIt) {
  GraphicsDevice::SetSharedTexturesEnabled(true);
  auto other = GraphicsDevice::Create(true, true, 0);
  ASSERT_EQ(device_->SignalFence(), 1u);
  ASSERT_EQ(other->SignalFence(), 1u);
  ASSERT_EQ(other->SignalFence(), 2u);
  ASSERT_EQ(device_->SignalFence(), 2u);
  const GraphicsDevice::FenceSlot slot = GraphicsDevice::LatestSharedFence();
  EXPECT_EQ(slot.handle, device_->EnsureSharedFence()) << "value and fence come from one device";
  EXPECT_EQ(slot.value, 2u);
  other.reset();
  EXPECT_EQ(GraphicsDevice::LatestSharedFence().handle, slot.handle);
  device_.reset();
  EXPECT_EQ(GraphicsDevice::LatestSharedFence().handle, 0u)
      << "a dead device's fence is not offered";
  EXPECT_EQ(GraphicsDevice::LatestSharedFence().value, 0u);
}

TEST_F(GraphicsDeviceTest, TheDeviceWaitsOnTheGpuForTheInterfaceFence) {
  EXPECT_FALSE(device_->WaitForUiFence(3)) << "no interface fence was published";
  auto uiFence = std::make_shared<soft::Fence>();
  const soft::SharedHandle uiHandle = soft::CreateSharedHandle(uiFence);
  GraphicsDevice::SetUiFenceHandle(uiHandle);
  EXPECT_FALSE(device_->WaitForUiFence(0));
  GraphicsDevice::SetSharedTexturesEnabled(true);
  ASSERT_TRUE(device_->WaitForUiFence(3));
  const std::uint64_t signalled = device_->SignalFence();
  const auto ours = soft::OpenSharedFence(device_->EnsureSharedFence());
  EXPECT_FALSE(ours->WaitFor(signalled, 1ms)) << "queued behind the interface's fence";
  uiFence->Signal(3);
  EXPECT_TRUE(ours->WaitFor(signalled, kDeadline));
  soft::CloseSharedHandle(uiHandle);
}

TEST_F(GraphicsDeviceTest, ReleaseValuesOnlyRise) {
  const std::uint64_t start = GraphicsDevice::UiReleaseValue();
  GraphicsDevice::PublishUiReleaseValue(start + 10);
  GraphicsDevice::PublishUiReleaseValue(start + 4);
  EXPECT_EQ(GraphicsDevice::UiReleaseValue(), start + 10);
}

TEST_F(GraphicsDeviceTest, UploadedPixelsReadBackExactlyOnOddSizes) {
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {3, 7}, {17, 1}};
  for (const bool shared : {false, true}) {
    GraphicsDevice::SetSharedTexturesEnabled(shared);
    for (const auto& [width, height] : sizes) {
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
      for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
      const auto texture = device_->UploadBgraTexture(pixels.data(), width, height);
      ASSERT_NE(texture, nullptr);
      EXPECT_EQ(texture->kind, PixelKind::Bgra8);
      EXPECT_EQ((texture->texture->Desc().miscFlags & soft::kMiscSharedNtHandle) != 0, shared);
      std::vector<std::uint8_t> back;
      ASSERT_TRUE(device_->ReadBackBgra(texture->texture, width, height, back));
      EXPECT_EQ(back, pixels);
      const auto copy = device_->CopyBgraTexture(texture->texture, width, height);
      ASSERT_NE(copy, nullptr);
      ASSERT_TRUE(device_->ReadBackBgra(copy->texture, width, height, back));
      EXPECT_EQ(back, pixels);
    }
  }
}

TEST_F(GraphicsDeviceTest, ReadBackFillsTheCallersBufferWithoutANewOne) {
  std::vector<std::uint8_t> pixels(64 * 8 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 13 + 5);
  const auto texture = device_->UploadBgraTexture(pixels.data(), 64, 8);
  ASSERT_NE(texture, nullptr);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(device_->ReadBackBgra(texture->texture, 64, 8, back));
  const std::uint8_t* storage = back.data();
  std::fill(back.begin(), back.end(), std::uint8_t{0});
  ASSERT_TRUE(device_->ReadBackBgra(texture->texture, 64, 8, back));
  EXPECT_EQ(back.data(), storage);
  EXPECT_EQ(back, pixels);
  // A larger buffer keeps its storage and takes the frame's size.
  std::vector<std::uint8_t> larger(pixels.size() * 2, 1);
  const std::uint8_t* largerStorage = larger.data();
  ASSERT_TRUE(device_->ReadBackBgra(texture->texture, 64, 8, larger));
  EXPECT_EQ(larger.data(), largerStorage);
  EXPECT_EQ(larger, pixels);
}

TEST_F(GraphicsDeviceTest, HelpersRefuseWhatTheyCannotDo) {
  const std::uint8_t pixel[8] = {};
  EXPECT_EQ(device_->UploadBgraTexture(nullptr, 1, 1), nullptr);
  EXPECT_EQ(device_->UploadBgraTexture(pixel, 0, 1), nullptr);
  EXPECT_EQ(device_->UploadTexture(pixel, 0x40000000, 1, PixelKind::Bgra8), nullptr)
      << "a row pitch past 0xFFFFFFFF bytes";
  const auto half = device_->UploadTexture(pixel, 1, 1, PixelKind::RgbaHalf);
  ASSERT_NE(half, nullptr);
  std::vector<std::uint8_t> untouched = {1, 2, 3};
  EXPECT_FALSE(device_->ReadBackBgra(half->texture, 1, 1, untouched)) << "not 8-bit BGRA";
  const auto bgra = device_->UploadBgraTexture(pixel, 2, 1);
  EXPECT_FALSE(device_->ReadBackBgra(bgra->texture, 1, 1, untouched)) << "wrong size";
  EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(device_->CopyBgraTexture(half->texture, 1, 1), nullptr);
  EXPECT_EQ(device_->CopyBgraTexture(bgra->texture, 2, 2), nullptr);
}

}  // namespace
}  // namespace crl::ui
