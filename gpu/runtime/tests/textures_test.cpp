#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/runtime/tests/runtime_fixture.h"
#include "gpu/software/memory_budget.h"

namespace crl::gpu {
namespace {

using testing::kDeadlineMs;
using testing::MakeRuntime;
using testing::MakeTexture;
using testing::StalledQueue;

std::vector<std::byte> Pattern(std::size_t bytes, unsigned seed) {
  std::vector<std::byte> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i)
    data[i] = static_cast<std::byte>((i * 31 + seed) & 0xFF);
  return data;
}

TEST(RuntimeTextures, HandlesCountBytesOfTheTopLevelOnlyAndTakeFreshNumbers) {
  auto runtime = MakeRuntime();
  TextureDesc desc;
  desc.width = 1024;
  desc.height = 1024;
  desc.format = TextureFormat::R8Unorm;
  const ResourceHandle plain = runtime->CreateTexture(desc);
  desc.mipLevels = 11;
  const ResourceHandle mipped = runtime->CreateTexture(desc);
  ASSERT_TRUE(plain.IsUsable());
  ASSERT_TRUE(mipped.IsUsable());
  EXPECT_EQ(plain.lease->ByteSize(), 1048576u);
  EXPECT_EQ(mipped.lease->ByteSize(), 1048576u);
  EXPECT_EQ(plain.id.slot, 1u);
  EXPECT_EQ(mipped.id.slot, 2u);
  EXPECT_EQ(plain.id.generation, 1u);
  EXPECT_EQ(plain.lease->Identity(), runtime->Identity());
}

TEST(RuntimeTextures, RequestsOutsideTheAcceptedShapesAreRefusedWithoutCounting) {
  auto runtime = MakeRuntime();
  struct Row {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t dimension;
    std::uint16_t format;
  };
  for (const Row& row :
       {Row{0, 4, 0, 1}, Row{4, 0, 0, 1}, Row{4, 4, 2, 1}, Row{4, 4, 0, 0}, Row{4, 4, 0, 22}}) {
    TextureDesc desc;
    desc.width = row.width;
    desc.height = row.height;
    desc.dimension = row.dimension;
    desc.format = static_cast<TextureFormat>(row.format);
    EXPECT_FALSE(runtime->CreateTexture(desc).IsUsable());
  }
  EXPECT_EQ(runtime->QueryMemory().refusedTextures, 0u);
}

TEST(RuntimeTextures, BudgetClassesRefuseAtTheirThresholds) {
  auto runtime = MakeRuntime();
  // Something held, so that usage is not zero; the budget is then set relative to it.
  const ResourceHandle held = MakeTexture(*runtime, 512, 512);
  ASSERT_TRUE(held.IsUsable());
  const std::uint64_t usage = soft::MemoryBudget::Process().Usage();
  const std::uint64_t budget = usage * 5 / 4;  // usage is 80 % of it
  runtime->SetBudgetOverride(budget);
  struct Row {
    BudgetClass budgetClass;
    double share;  // of the budget, requested
    bool passes;
  };
  std::uint32_t refused = 0;
  for (const Row& row : {Row{0, 0.06, true}, Row{1, 0.06, false}, Row{2, 0.06, false},
                         Row{1, 0.01, true}, Row{2, 0.01, true}, Row{3, 0.01, false},
                         Row{4, 0.01, false}, Row{5, 0.0, false}, Row{9, 0.0, false}}) {
    SCOPED_TRACE(static_cast<int>(row.budgetClass));
    SCOPED_TRACE(row.share);
    TextureDesc desc;
    desc.format = TextureFormat::R8Unorm;
    desc.width = 1024;
    desc.height = static_cast<std::uint32_t>(static_cast<double>(budget) * row.share / 1024) + 1;
    desc.budgetClass = row.budgetClass;
    EXPECT_EQ(runtime->CreateTexture(desc).IsUsable(), row.passes);
    if (!row.passes) ++refused;
  }
  EXPECT_EQ(runtime->QueryMemory().refusedTextures, refused);
}

TEST(RuntimeTextures, UploadedRowsReadBackTightlyOnOddSizes) {
  auto runtime = MakeRuntime();
  struct Row {
    std::uint32_t width;
    std::uint32_t height;
    TextureFormat format;
    std::uint32_t bytesPerPixel;
  };
  for (const Row& row :
       {Row{1, 1, TextureFormat::B8G8R8A8Unorm, 4}, Row{3, 1079, TextureFormat::B8G8R8A8Unorm, 4},
        Row{1921, 1, TextureFormat::R8G8B8A8Unorm, 4}, Row{5, 3, TextureFormat::R8Unorm, 1},
        Row{7, 2, TextureFormat::R16G16B16A16Float, 8},
        Row{3, 3, TextureFormat::R32G32B32A32Float, 16}}) {
    SCOPED_TRACE(row.width);
    const ResourceHandle texture = MakeTexture(*runtime, row.width, row.height, row.format);
    ASSERT_TRUE(texture.IsUsable());
    const std::size_t packed = static_cast<std::size_t>(row.width) * row.bytesPerPixel;
    const std::vector<std::byte> source = Pattern(packed * row.height, row.width);
    ASSERT_TRUE(runtime->UploadTexture(texture, source.data(), packed, row.height).IsValid());
    std::vector<std::byte> back;
    ASSERT_TRUE(runtime->ReadbackTexture(texture, back, kDeadlineMs));
    EXPECT_EQ(back, source);
  }
}

TEST(RuntimeTextures, AWiderSourcePitchCopiesOnlyTheRowAndFewerRowsCopyFewer) {
  auto runtime = MakeRuntime();
  const ResourceHandle texture = MakeTexture(*runtime, 4, 3);
  const std::vector<std::byte> first = Pattern(16 * 3, 1);
  ASSERT_TRUE(runtime->UploadTexture(texture, first.data(), 16, 3).IsValid());
  // Rows of 40 bytes, two of them: each row's first 16 bytes land.
  const std::vector<std::byte> wide = Pattern(40 * 2, 9);
  ASSERT_TRUE(runtime->UploadTexture(texture, wide.data(), 40, 2).IsValid());
  std::vector<std::byte> back;
  ASSERT_TRUE(runtime->ReadbackTexture(texture, back, kDeadlineMs));
  ASSERT_EQ(back.size(), 48u);
  EXPECT_EQ(std::memcmp(back.data(), wide.data(), 16), 0);
  EXPECT_EQ(std::memcmp(back.data() + 16, wide.data() + 40, 16), 0);
  EXPECT_FALSE(runtime->UploadTexture(texture, nullptr, 16, 3).IsValid());
  EXPECT_FALSE(runtime->UploadTexture(texture, wide.data(), 16, 0).IsValid());
}

TEST(RuntimeTextures, ClearsStoreTheColourInTheTexturesFormat) {
  auto runtime = MakeRuntime();
  struct Row {
    TextureFormat format;
    std::vector<std::uint8_t> pixel;
  };
  const std::array<float, 4> color{1.0f, 0.0f, 0.5f, 1.0f};
  for (const Row& row : {Row{TextureFormat::B8G8R8A8Unorm, {128, 0, 255, 255}},
                         Row{TextureFormat::R8G8B8A8Unorm, {255, 0, 128, 255}},
                         Row{TextureFormat::R8Unorm, {255}}}) {
    const ResourceHandle texture = MakeTexture(*runtime, 3, 2, row.format);
    const SubmitTicket ticket = runtime->ClearTexture(texture, color);
    ASSERT_TRUE(ticket.IsValid());
    const std::vector<TransitionRecord> transitions = runtime->LastTransitions(QueueKind::Direct);
    ASSERT_EQ(transitions.size(), 2u);
    EXPECT_EQ(transitions[0].after, ResourceState::RenderTarget);
    EXPECT_EQ(transitions[1].after, ResourceState::Common);
    std::vector<std::byte> back;
    ASSERT_TRUE(runtime->ReadbackTexture(texture, back, kDeadlineMs));
    ASSERT_EQ(back.size(), row.pixel.size() * 6);
    for (std::size_t i = 0; i < back.size(); ++i)
      EXPECT_EQ(static_cast<std::uint8_t>(back[i]), row.pixel[i % row.pixel.size()]) << i;
  }
}

TEST(RuntimeTextures, ReadBackRefusesFormatsWithoutAPackedLayout) {
  auto runtime = MakeRuntime();
  for (TextureFormat format : {TextureFormat::B8G8R8A8UnormSrgb, TextureFormat::R16G16B16A16Unorm,
                               TextureFormat::R32Uint, TextureFormat::R16G16Float}) {
    const ResourceHandle texture = MakeTexture(*runtime, 2, 2, format);
    ASSERT_TRUE(texture.IsUsable());
    std::vector<std::byte> back;
    EXPECT_FALSE(runtime->ReadbackTexture(texture, back, kDeadlineMs));
  }
}

TEST(RuntimeTextures, ReadBackGivesUpAtItsTimeoutWhileWorkRuns) {
  auto runtime = MakeRuntime();
  const ResourceHandle texture = MakeTexture(*runtime, 2, 2);
  StalledQueue stall(*runtime, QueueKind::Direct);
  std::vector<std::byte> back;
  EXPECT_FALSE(runtime->ReadbackTexture(texture, back, 0));
  stall.Resume();
  EXPECT_TRUE(runtime->ReadbackTexture(texture, back, kDeadlineMs));
}

TEST(RuntimeTextures, ALostDeviceRefusesEveryTextureOperation) {
  auto runtime = MakeRuntime();
  const ResourceHandle texture = MakeTexture(*runtime, 2, 2);
  runtime->MarkDeviceLost();
  const std::vector<std::byte> pixels(16);
  std::vector<std::byte> back;
  EXPECT_FALSE(MakeTexture(*runtime, 2, 2).IsUsable());
  EXPECT_FALSE(runtime->ClearTexture(texture, {}).IsValid());
  EXPECT_FALSE(runtime->UploadTexture(texture, pixels.data(), 8, 2).IsValid());
  EXPECT_FALSE(runtime->ReadbackTexture(texture, back, kDeadlineMs));
}

TEST(RuntimeTextures, AClearWithoutAFreeSlotSubmitsNothing) {
  auto runtime = MakeRuntime();
  const ResourceHandle texture = MakeTexture(*runtime, 2, 2);
  StalledQueue stall(*runtime, QueueKind::Direct);
  const SubmitTicket pending = runtime->Signal(QueueKind::Direct);
  for (std::uint32_t i = 0; i < RuntimeSoftware::kRenderTargetSlots; ++i)
    runtime->ReleaseRenderTargetSlot(*runtime->AcquireRenderTargetSlot(), pending);
  const std::uint64_t signalled =
      runtime->DescribeQueue(runtime->QueueId(QueueKind::Direct)).lastSignaled;
  EXPECT_FALSE(runtime->ClearTexture(texture, {}).IsValid());
  EXPECT_EQ(runtime->DescribeQueue(runtime->QueueId(QueueKind::Direct)).lastSignaled, signalled);
}

}  // namespace
}  // namespace crl::gpu
