#include "gpu/software/device.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "gpu/software/half.h"
#include "platform/testing/test_sync.h"

namespace crl::gpu::soft {
namespace {

using crl::platform::test_sync::kDeadline;
using namespace std::chrono_literals;

struct ConstantColor {
  float color[4];
};

// Writes the colour of constant block 0 into every pixel.
void ShadeConstant(const StageBindings& bindings, const Span& span, Float4* out) {
  const ConstantColor* block = bindings.Block<ConstantColor>(0);
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    out[x - span.x0] = block != nullptr ? Float4{block->color[0], block->color[1], block->color[2],
                                                 block->color[3]}
                                        : Float4{};
  }
}
const PixelKernel kConstantKernel{"constant colour", ShadeConstant};

TextureDesc TargetDesc(std::uint32_t width, std::uint32_t height, Format format) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = kBindRenderTarget | kBindShaderResource;
  return desc;
}

// The texels of mip 0 through a staging copy, as the CPU reads them.
std::vector<Float4> ReadBack(Device& device, const std::shared_ptr<Resource>& texture) {
  TextureDesc desc = texture->Desc();
  desc.mipLevels = 1;
  desc.usage = Usage::Staging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = kCpuAccessRead;
  desc.miscFlags = 0;
  std::shared_ptr<Resource> staging;
  EXPECT_EQ(device.CreateTexture(desc, nullptr, &staging), kOk);
  device.Immediate().CopyResource(staging, texture);
  MappedSubresource mapped;
  EXPECT_EQ(device.Immediate().Map(staging, 0, MapType::Read, &mapped), kOk);
  std::vector<Float4> pixels(static_cast<std::size_t>(desc.width) * desc.height);
  for (std::uint32_t y = 0; y < desc.height; ++y) {
    LoadRow(desc.format, static_cast<const std::byte*>(mapped.data) + y * mapped.rowPitch,
            desc.width, pixels.data() + static_cast<std::size_t>(y) * desc.width);
  }
  device.Immediate().Unmap(staging, 0);
  return pixels;
}

TEST(DeviceTest, CreationRefusesBadDescriptionsAndFailsOnRequest) {
  auto device = Device::Create("creation test");
  std::shared_ptr<Resource> texture;
  EXPECT_EQ(device->CreateTexture(TargetDesc(0, 4, Format::B8G8R8A8Unorm), nullptr, &texture),
            kInvalidArgument);
  EXPECT_EQ(device->CreateTexture(TargetDesc(4, 4, Format::Nv12), nullptr, &texture),
            kInvalidArgument);
  TextureDesc immutable = TargetDesc(4, 4, Format::B8G8R8A8Unorm);
  immutable.usage = Usage::Immutable;
  EXPECT_EQ(device->CreateTexture(immutable, nullptr, &texture), kInvalidArgument);
  EXPECT_EQ(texture, nullptr);

  device->Faults().FailNext(FaultKind::Texture, kOutOfMemory, 1);
  EXPECT_EQ(device->CreateTexture(TargetDesc(4, 4, Format::B8G8R8A8Unorm), nullptr, &texture), kOk)
      << "the first creation is let through";
  EXPECT_EQ(device->CreateTexture(TargetDesc(4, 4, Format::B8G8R8A8Unorm), nullptr, &texture),
            kOutOfMemory);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(device->CreateTexture(TargetDesc(4, 4, Format::B8G8R8A8Unorm), nullptr, &texture), kOk);

  device->Faults().FailNext(FaultKind::PixelShader, kFail);
  std::shared_ptr<PixelShader> shader;
  EXPECT_EQ(device->CreatePixelShader(ShaderBlob{&kConstantKernel, nullptr, 64}, &shader), kFail);
  EXPECT_EQ(device->CreatePixelShader(ShaderBlob{&kConstantKernel, nullptr, 64}, &shader), kOk);
  EXPECT_EQ(device->CreatePixelShader(ShaderBlob{nullptr, nullptr, 64}, &shader), kInvalidArgument);
}

TEST(DeviceTest, TexturesCountAgainstTheProcessBudgetUntilReleased) {
  auto device = Device::Create("budget test");
  MemoryBudget& budget = MemoryBudget::Process();
  const std::uint64_t before = budget.Usage();
  std::shared_ptr<Resource> texture;
  ASSERT_EQ(device->CreateTexture(TargetDesc(64, 32, Format::R16G16B16A16Float), nullptr, &texture),
            kOk);
  EXPECT_EQ(budget.Usage() - before, 64u * 32u * 8u);
  budget.SetBudget(budget.Usage() + 1000);
  std::shared_ptr<Resource> tooBig;
  EXPECT_EQ(device->CreateTexture(TargetDesc(64, 32, Format::R16G16B16A16Float), nullptr, &tooBig),
            kOutOfMemory);
  budget.SetBudget(0);
  texture.reset();
  EXPECT_EQ(budget.Usage(), before);
}

TEST(DeviceTest, RecordingCopiesConstantsByValueAndRunsOnlyWhenExecuted) {
  auto device = Device::Create("recording test");
  std::shared_ptr<Resource> first;
  std::shared_ptr<Resource> second;
  ASSERT_EQ(device->CreateTexture(TargetDesc(3, 2, Format::R16G16B16A16Float), nullptr, &first),
            kOk);
  ASSERT_EQ(device->CreateTexture(TargetDesc(3, 2, Format::R16G16B16A16Float), nullptr, &second),
            kOk);
  std::shared_ptr<RenderTargetView> firstView;
  std::shared_ptr<RenderTargetView> secondView;
  ASSERT_EQ(device->CreateRenderTargetView(first, nullptr, &firstView), kOk);
  ASSERT_EQ(device->CreateRenderTargetView(second, nullptr, &secondView), kOk);
  BufferDesc constantsDesc{16, Usage::Dynamic, kBindConstantBuffer, kCpuAccessWrite, 0};
  std::shared_ptr<Resource> constants;
  ASSERT_EQ(device->CreateBuffer(constantsDesc, nullptr, &constants), kOk);
  std::shared_ptr<PixelShader> pixel;
  std::shared_ptr<VertexShader> vertex;
  ASSERT_EQ(device->CreatePixelShader(ShaderBlob{&kConstantKernel, nullptr, 64}, &pixel), kOk);
  ASSERT_EQ(device->CreateVertexShader(FullScreenVertexBlob(64), &vertex), kOk);
  std::shared_ptr<DeviceContext> context;
  ASSERT_EQ(device->CreateDeferredContext(&context), kOk);

  const auto drawWith = [&](float value, const std::shared_ptr<RenderTargetView>& target) {
    MappedSubresource mapped;
    ASSERT_EQ(context->Map(constants, 0, MapType::WriteDiscard, &mapped), kOk);
    const ConstantColor color{{value, value, value, 1.0f}};
    std::memcpy(mapped.data, &color, sizeof color);
    context->Unmap(constants, 0);
    context->OMSetRenderTarget(target);
    context->RSSetViewport(Viewport{0, 0, 3, 2, 0, 1});
    context->VSSetShader(vertex);
    context->PSSetShader(pixel);
    context->PSSetConstantBuffer(0, constants);
    context->Draw(3, 0);
  };
  drawWith(0.25f, firstView);
  drawWith(0.75f, secondView);
  std::shared_ptr<CommandList> list;
  ASSERT_EQ(context->FinishCommandList(false, &list), kOk);
  EXPECT_EQ(ReadBack(*device, first)[0].r, 0.0f) << "nothing runs before the list is executed";
  device->Immediate().ExecuteCommandList(list, false);
  for (const Float4& p : ReadBack(*device, first))
    EXPECT_EQ(p.r, 0.25f);
  for (const Float4& p : ReadBack(*device, second))
    EXPECT_EQ(p.r, 0.75f);
}

TEST(DeviceTest, ACpuReaderWaitsForTheLastQueuedWrite) {
  auto device = Device::Create("reader test");
  std::shared_ptr<Resource> target;
  ASSERT_EQ(device->CreateTexture(TargetDesc(5, 3, Format::B8G8R8A8Unorm), nullptr, &target), kOk);
  std::shared_ptr<RenderTargetView> view;
  ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &view), kOk);
  device->GetExecutor()->Stall();
  device->Immediate().ClearRenderTargetView(view, Float4{1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_FALSE(target->WaitForPendingWrite(1ms));
  device->GetExecutor()->Resume();
  EXPECT_TRUE(target->WaitForPendingWrite(kDeadline));
  for (const Float4& p : ReadBack(*device, target))
    EXPECT_EQ(p.r, 1.0f);
}

TEST(DeviceTest, QueriesAndFenceWaitsFollowTheQueue) {
  auto device = Device::Create("query test");
  std::shared_ptr<Query> query;
  ASSERT_EQ(device->CreateQuery(&query), kOk);
  std::shared_ptr<Fence> gate;
  std::shared_ptr<Fence> done;
  ASSERT_EQ(device->CreateFence(0, &gate), kOk);
  ASSERT_EQ(device->CreateFence(0, &done), kOk);
  DeviceContext& immediate = device->Immediate();
  ASSERT_EQ(immediate.Wait(gate, 1), kOk);
  immediate.End(query);
  ASSERT_EQ(immediate.Signal(done, 7), kOk);
  EXPECT_EQ(immediate.GetData(query), kFalse);
  EXPECT_FALSE(done->WaitFor(7, 1ms)) << "the queue waits for the gate";
  gate->Signal(1);
  ASSERT_TRUE(done->WaitFor(7, kDeadline));
  EXPECT_EQ(immediate.GetData(query), kOk);
}

TEST(DeviceTest, SharedHandlesNeedSharedResourcesAndAreNeverReused) {
  auto device = Device::Create("handle test");
  std::shared_ptr<Resource> plain;
  ASSERT_EQ(device->CreateTexture(TargetDesc(2, 2, Format::B8G8R8A8Unorm), nullptr, &plain), kOk);
  SharedHandle handle = 0;
  EXPECT_EQ(device->CreateSharedHandle(plain, &handle), kInvalidArgument);
  TextureDesc sharedDesc = TargetDesc(2, 2, Format::B8G8R8A8Unorm);
  sharedDesc.miscFlags = kMiscShared | kMiscSharedNtHandle;
  std::shared_ptr<Resource> shared;
  ASSERT_EQ(device->CreateTexture(sharedDesc, nullptr, &shared), kOk);
  ASSERT_EQ(device->CreateSharedHandle(shared, &handle), kOk);
  std::shared_ptr<Resource> opened;
  ASSERT_EQ(device->OpenSharedResource(handle, &opened), kOk);
  EXPECT_EQ(opened, shared);
  EXPECT_TRUE(CloseSharedHandle(handle));
  EXPECT_FALSE(CloseSharedHandle(handle));
  EXPECT_EQ(device->OpenSharedResource(handle, &opened), kInvalidArgument);
  SharedHandle again = 0;
  ASSERT_EQ(device->CreateSharedHandle(shared, &again), kOk);
  EXPECT_NE(again, handle);
  CloseSharedHandle(again);
}

TEST(DeviceTest, MipChainsAreBoxFilteredDown) {
  auto device = Device::Create("mip test");
  TextureDesc desc = TargetDesc(4, 2, Format::R32G32B32A32Float);
  desc.mipLevels = 0;
  desc.miscFlags = kMiscGenerateMips;
  std::vector<Float4> pixels = {{0, 0, 0, 1}, {4, 0, 0, 1}, {8, 0, 0, 1}, {0, 0, 0, 1},
                                {4, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {8, 0, 0, 1}};
  std::shared_ptr<Resource> texture;
  ASSERT_EQ(device->CreateTexture(desc, nullptr, &texture), kOk);
  EXPECT_EQ(texture->Desc().mipLevels, 3u);
  device->Immediate().UpdateSubresource(texture, 0, pixels.data(), 4 * sizeof(Float4), 0);
  std::shared_ptr<ShaderResourceView> view;
  ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), kOk);
  device->Immediate().GenerateMips(view);
  ASSERT_TRUE(texture->WaitForPendingWrite(kDeadline));
  EXPECT_EQ(LoadTexel(*view, 0, 0, 1).r, 2.0f);
  EXPECT_EQ(LoadTexel(*view, 1, 0, 1).r, 4.0f);
  EXPECT_EQ(LoadTexel(*view, 0, 0, 2).r, 3.0f);
}

// Uploads copy the rows at the caller's pitch (packed, padded or shorter than the texture's) and
// leave what a shorter row does not reach zero, as a fresh texture has it.
TEST(DeviceTest, UploadsTakeRowsAtTheirPitch) {
  auto device = Device::Create("upload test");
  struct Case {
    const char* name;
    std::size_t pitch;
    std::size_t copied;  // bytes of each row that come from the source
  };
  const Case cases[] = {{"packed", 12, 12}, {"padded", 16, 12}, {"shorter", 8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Resource> texture;
    ASSERT_EQ(device->CreateTexture(TargetDesc(3, 2, Format::B8G8R8A8Unorm), nullptr, &texture),
              kOk);
    const std::size_t rowPitch = texture->Sub(0).rowPitch;
    ASSERT_EQ(rowPitch, 12u);
    std::vector<std::uint8_t> source(c.pitch * 2);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i + 1);
    device->Immediate().UpdateSubresource(texture, 0, source.data(), c.pitch, 0);
    ASSERT_TRUE(texture->WaitForPendingWrite(kDeadline));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(texture->Data(0));
    for (std::size_t row = 0; row < 2; ++row) {
      for (std::size_t x = 0; x < rowPitch; ++x) {
        const std::uint8_t expected = x < c.copied ? source[row * c.pitch + x] : 0;
        EXPECT_EQ(bytes[row * rowPitch + x], expected) << row << ", " << x;
      }
    }
  }
}

long ThreadMinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// A frame uploaded every frame must not fault in a fresh staging copy each time: on a virtual
// machine that costs several times the copy and turned a 2 ms upload into 40 ms.
TEST(DeviceTest, RepeatedFrameUploadsReuseTheirStagingMemory) {
  auto device = Device::Create("frame upload test");
  std::shared_ptr<Resource> texture;
  ASSERT_EQ(device->CreateTexture(TargetDesc(1920, 1080, Format::B8G8R8A8Unorm), nullptr, &texture),
            kOk);
  const std::size_t pitch = 1920 * 4;
  std::vector<std::uint8_t> frame(pitch * 1080, 7);
  device->Immediate().UpdateSubresource(texture, 0, frame.data(), pitch, 0);
  ASSERT_TRUE(texture->WaitForPendingWrite(kDeadline));
  const std::uint64_t made = device->UploadBuffers()->Made();
  const long faults = ThreadMinorFaults();
  for (int i = 0; i < 10; ++i) {
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(100 + i);
    device->Immediate().UpdateSubresource(texture, 0, frame.data(), pitch, 0);
    ASSERT_TRUE(texture->WaitForPendingWrite(kDeadline));
  }
  EXPECT_EQ(device->UploadBuffers()->Made(), made);
  // One fresh staging copy alone would be 2025 pages.
  EXPECT_LT(ThreadMinorFaults() - faults, 500);
  EXPECT_EQ(std::memcmp(texture->Data(0), frame.data(), frame.size()), 0);
}

// Uploads still queued each keep their own copy: a reused buffer never changes what an earlier
// upload, or work queued between two uploads, sees.
TEST(DeviceTest, UploadsInFlightKeepTheirOwnStagingCopies) {
  auto device = Device::Create("queued upload test");
  const TextureDesc desc = TargetDesc(256, 256, Format::B8G8R8A8Unorm);
  std::shared_ptr<Resource> texture;
  std::shared_ptr<Resource> snapshot;
  ASSERT_EQ(device->CreateTexture(desc, nullptr, &texture), kOk);
  ASSERT_EQ(device->CreateTexture(desc, nullptr, &snapshot), kOk);
  const std::size_t pitch = 256 * 4;
  const std::vector<std::uint8_t> first(pitch * 256, 1);
  const std::vector<std::uint8_t> second(pitch * 256, 2);
  const std::vector<std::uint8_t> third(pitch * 256, 3);
  DeviceContext& immediate = device->Immediate();
  device->GetExecutor()->Stall();
  immediate.UpdateSubresource(texture, 0, first.data(), pitch, 0);
  immediate.CopyResource(snapshot, texture);
  immediate.UpdateSubresource(texture, 0, second.data(), pitch, 0);
  device->GetExecutor()->Resume();
  ASSERT_TRUE(texture->WaitForPendingWrite(kDeadline));
  EXPECT_EQ(std::memcmp(snapshot->Data(0), first.data(), first.size()), 0);
  EXPECT_EQ(std::memcmp(texture->Data(0), second.data(), second.size()), 0);
  EXPECT_EQ(device->UploadBuffers()->Made(), 2u);
  immediate.UpdateSubresource(texture, 0, third.data(), pitch, 0);
  ASSERT_TRUE(texture->WaitForPendingWrite(kDeadline));
  EXPECT_EQ(std::memcmp(texture->Data(0), third.data(), third.size()), 0);
  EXPECT_EQ(device->UploadBuffers()->Made(), 2u);
}

// The pool holds few buffers and little memory, of exactly the size asked for.
TEST(DeviceTest, TheUploadPoolStaysWithinItsLimits) {
  UploadBufferPool pool;
  const std::size_t size = UploadBufferPool::kMinBytes;
  std::vector<std::shared_ptr<std::byte[]>> taken;
  for (std::size_t i = 0; i < UploadBufferPool::kMaxBuffers + 2; ++i) taken.push_back(pool.Take(size));
  for (auto& buffer : taken) pool.Give(std::move(buffer), size);
  for (std::size_t i = 0; i < UploadBufferPool::kMaxBuffers; ++i) (void)pool.Take(size);
  const std::uint64_t made = pool.Made();
  (void)pool.Take(size);
  EXPECT_EQ(pool.Made(), made + 1) << "no more than the limit of buffers is kept";
  pool.Give(pool.Take(size * 2), size * 2);
  (void)pool.Take(size);
  EXPECT_EQ(pool.Made(), made + 3) << "a buffer of another size is not handed out";
  pool.Give(pool.Take(size - 1), size - 1);
  pool.Give(pool.Take(UploadBufferPool::kMaxBytes + 1), UploadBufferPool::kMaxBytes + 1);
  (void)pool.Take(size - 1);
  (void)pool.Take(UploadBufferPool::kMaxBytes + 1);
  EXPECT_EQ(pool.Made(), made + 7) << "small and oversized buffers are not kept";
}

}  // namespace
}  // namespace crl::gpu::soft
