#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "gpu/runtime/interop.h"
#include "gpu/runtime/tests/runtime_fixture.h"

namespace crl::gpu {
namespace {

using testing::kDeadlineMs;
using testing::MakeRuntime;

TEST(FenceBridge, ExportedSignalsCountUpAndAFailedSignalUsesItsValue) {
  auto runtime = MakeRuntime();
  auto bridge = CreateFenceBridge(runtime);
  const soft::SharedHandle handle = bridge->ExportFenceHandle();
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(bridge->ExportFenceHandle(), handle);
  EXPECT_EQ(bridge->SignalExportFence(), 1u);
  runtime->Device().Faults().FailNext(soft::FaultKind::FenceSignal, soft::kDxgiDeviceRemoved);
  EXPECT_EQ(bridge->SignalExportFence(), 0u);
  EXPECT_EQ(bridge->SignalExportFence(), 3u);
  const std::shared_ptr<soft::Fence> fence = soft::OpenSharedFence(handle);
  ASSERT_NE(fence, nullptr);
  EXPECT_TRUE(fence->WaitFor(3, std::chrono::milliseconds(kDeadlineMs)));
  bridge.reset();
  EXPECT_EQ(soft::OpenSharedFence(handle), nullptr);  // the bridge closed its handle
}

TEST(FenceBridge, AFailedExportIsNotTriedAgain) {
  auto runtime = MakeRuntime();
  auto bridge = CreateFenceBridge(runtime);
  runtime->Device().Faults().FailNext(soft::FaultKind::SharedHandle, soft::kFail);
  EXPECT_EQ(bridge->ExportFenceHandle(), 0u);
  EXPECT_EQ(bridge->ExportFenceHandle(), 0u);
  EXPECT_EQ(bridge->SignalExportFence(), 0u);
  auto none = CreateFenceBridge(nullptr);
  EXPECT_EQ(none->ExportFenceHandle(), 0u);
  EXPECT_EQ(none->SignalExportFence(), 0u);
  EXPECT_FALSE(none->WaitSharedFence(1, 1));
}

TEST(FenceBridge, TheDirectQueueWaitsForTheSharedFence) {
  auto runtime = MakeRuntime();
  auto bridge = CreateFenceBridge(runtime);
  auto outside = std::make_shared<soft::Fence>(0);
  const soft::SharedHandle handle = soft::CreateSharedHandle(outside);
  ASSERT_TRUE(bridge->WaitSharedFence(handle, 5));
  const SubmitTicket after = runtime->Signal(QueueKind::Direct);
  EXPECT_EQ(runtime->Wait(after, 30), TicketStatus::Pending);
  outside->Signal(5);
  EXPECT_EQ(runtime->Wait(after, kDeadlineMs), TicketStatus::Complete);
  soft::CloseSharedHandle(handle);
}

TEST(FenceBridge, TheImportedFenceIsOpenedAgainOnlyForANewHandle) {
  auto runtime = MakeRuntime();
  auto bridge = CreateFenceBridge(runtime);
  auto first = std::make_shared<soft::Fence>(10);
  auto second = std::make_shared<soft::Fence>(10);
  const soft::SharedHandle a = soft::CreateSharedHandle(first);
  const soft::SharedHandle b = soft::CreateSharedHandle(second);
  // Value 0 opens nothing: the failure set up here waits for the next real open.
  runtime->Device().Faults().FailNext(soft::FaultKind::OpenShared, soft::kFail);
  EXPECT_FALSE(bridge->WaitSharedFence(a, 0));
  EXPECT_FALSE(bridge->WaitSharedFence(0, 1));
  EXPECT_FALSE(bridge->WaitSharedFence(a, 1));  // this open fails
  ASSERT_TRUE(bridge->WaitSharedFence(a, 1));
  runtime->Device().Faults().FailNext(soft::FaultKind::OpenShared, soft::kFail);
  EXPECT_TRUE(bridge->WaitSharedFence(a, 2));   // same handle: not opened again
  EXPECT_FALSE(bridge->WaitSharedFence(b, 1));  // new handle: opened, and that fails
  EXPECT_TRUE(bridge->WaitSharedFence(b, 1));
  soft::CloseSharedHandle(a);
  soft::CloseSharedHandle(b);
}

std::shared_ptr<soft::Resource> Picture(std::uint32_t width, std::uint32_t height) {
  soft::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = soft::Format::B8G8R8A8Unorm;
  desc.miscFlags = soft::kMiscShared;
  return soft::Resource::MakeTexture(desc);
}

TEST(SharedTextures, ASharedHandleOpensAsARuntimeTexture) {
  auto runtime = MakeRuntime();
  const auto picture = Picture(4, 2);
  const soft::SharedHandle handle = soft::CreateSharedHandle(picture);
  const ResourceHandle texture =
      OpenSharedTexture(runtime, handle, (2ull << 32) | 4u, TextureFormat::B8G8R8A8Unorm);
  ASSERT_TRUE(texture.IsUsable());
  EXPECT_EQ(texture.lease->ByteSize(), 32u);
  EXPECT_EQ(ResourceOf(texture), picture);
  EXPECT_EQ(texture.id.generation, 1u);
  EXPECT_FALSE(OpenSharedTexture(runtime, handle, 4u, TextureFormat::B8G8R8A8Unorm).IsUsable());
  EXPECT_FALSE(OpenSharedTexture(runtime, 0, (2ull << 32) | 4u, TextureFormat::R8Unorm).IsUsable());
  EXPECT_FALSE(
      OpenSharedTexture(nullptr, handle, (2ull << 32) | 4u, TextureFormat::R8Unorm).IsUsable());
  runtime->MarkDeviceLost();
  EXPECT_FALSE(
      OpenSharedTexture(runtime, handle, (2ull << 32) | 4u, TextureFormat::R8Unorm).IsUsable());
  soft::CloseSharedHandle(handle);
}

TEST(SharedTextures, AWrappedTextureKeepsItsOwnerUntilTheLastCopyGoes) {
  auto runtime = MakeRuntime();
  auto owner = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owner;
  ExternalTextureDesc desc;
  desc.resource = Picture(2, 2);
  desc.width = 2;
  desc.height = 2;
  desc.format = TextureFormat::B8G8R8A8Unorm;
  desc.byteSize = 16;
  desc.owner = std::move(owner);
  ResourceHandle first = WrapExternalTexture(runtime, desc);
  desc.owner.reset();
  ASSERT_TRUE(first.IsUsable());
  EXPECT_EQ(first.lease->ByteSize(), 0u);
  ResourceHandle copy = first;
  first = {};
  EXPECT_FALSE(watch.expired());
  copy = {};
  EXPECT_TRUE(watch.expired());

  ExternalTextureDesc empty = desc;
  empty.resource = nullptr;
  EXPECT_FALSE(WrapExternalTexture(runtime, empty).IsUsable());
  ExternalTextureDesc flat = desc;
  flat.height = 0;
  EXPECT_FALSE(WrapExternalTexture(runtime, flat).IsUsable());
  EXPECT_EQ(GetRuntimeDevice(runtime), &runtime->Device());
  EXPECT_EQ(GetRuntimeDevice(nullptr), nullptr);
  runtime->MarkDeviceLost();
  EXPECT_FALSE(WrapExternalTexture(runtime, desc).IsUsable());
}

}  // namespace
}  // namespace crl::gpu
