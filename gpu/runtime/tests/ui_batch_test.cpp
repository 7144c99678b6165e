#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/runtime/tests/runtime_fixture.h"

namespace crl::gpu {
namespace {

using testing::kDeadlineMs;
using testing::MakeRuntime;
using testing::MakeTexture;
using testing::StalledQueue;

constexpr std::uint32_t kWidth = 8;
constexpr std::uint32_t kHeight = 6;
const std::array<float, 4> kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// BGRA bytes of the target, read back.
std::vector<std::uint8_t> Pixels(RuntimeSoftware& runtime, const ResourceHandle& target) {
  std::vector<std::byte> bytes;
  EXPECT_TRUE(runtime.ReadbackTexture(target, bytes, kDeadlineMs));
  std::vector<std::uint8_t> out(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = static_cast<std::uint8_t>(bytes[i]);
  return out;
}

std::uint8_t Byte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

UiInstance Quad(float x, float y, float w, float h, std::array<float, 4> color) {
  UiInstance instance;
  instance.rect = {x, y, w, h};
  instance.color = color;
  instance.uv = {0.0f, 0.0f, 1.0f, 1.0f};
  return instance;
}

UiRegion Whole() {
  UiRegion region;
  region.clip = {0.0f, 0.0f, 1e6f, 1e6f};
  return region;
}

// One quad of a flat colour drawn over black, pixel by pixel: inside when the pixel's centre
// lies in the moved and scaled rectangle and in the clip; then the colour transform; then the
// blend (colour by source alpha, alpha added).
std::vector<std::uint8_t> Reference(const UiInstance& q, const UiRegion& r, float scale,
                                    const UiTransform* t) {
  std::vector<std::uint8_t> out(kWidth * kHeight * 4);
  const float x0 = (q.rect[0] + r.offset[0]) * scale;
  const float y0 = (q.rect[1] + r.offset[1]) * scale;
  const float x1 = (q.rect[0] + r.offset[0] + q.rect[2]) * scale;
  const float y1 = (q.rect[1] + r.offset[1] + q.rect[3]) * scale;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      std::array<float, 4> c{0.0f, 0.0f, 0.0f, 0.0f};
      if (px >= x0 && px < x1 && py >= y0 && py < y1 && px >= r.clip[0] && px < r.clip[2] &&
          py >= r.clip[1] && py < r.clip[3]) {
        c = q.color;
        if (t != nullptr) {
          std::array<float, 4> o{};
          for (int i = 0; i < 4; ++i) {
            o[i] = t->bias[i];
            for (int j = 0; j < 4; ++j)
              o[i] += t->matrix[i * 4 + j] * q.color[j];
          }
          c = o;
        }
      }
      std::uint8_t* p = &out[(y * kWidth + x) * 4];
      p[0] = Byte(c[2] * c[3]);
      p[1] = Byte(c[1] * c[3]);
      p[2] = Byte(c[0] * c[3]);
      p[3] = Byte(c[3] + 1.0f * (1.0f - c[3]));
    }
  }
  return out;
}

UiBatch Batch(const std::vector<UiInstance>& instances, const std::vector<UiRegion>& regions,
              const std::vector<UiDraw>& draws) {
  UiBatch batch;
  batch.instances = instances.data();
  batch.instanceCount = instances.size();
  batch.regions = regions.data();
  batch.regionCount = regions.size();
  batch.draws = draws.data();
  batch.drawCount = draws.size();
  return batch;
}

TEST(UiBatch, FlatQuadsMatchThePerPixelReference) {
  UiTransform swap;  // red and blue exchanged, alpha kept
  swap.matrix = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  UiRegion clipped = Whole();
  clipped.clip = {0.0f, 0.0f, 4.0f, 2.0f};
  UiRegion moved = Whole();
  moved.offset = {2.0f, 1.0f, 0.0f, 0.0f};
  struct Case {
    const char* name;
    UiInstance quad;
    UiRegion region;
    float scale;
    const UiTransform* transform;
  };
  const std::vector<Case> cases = {
      {"plain", Quad(1, 1, 3, 2, {1, 0, 0, 1}), Whole(), 1.0f, nullptr},
      {"half transparent", Quad(0, 0, 8, 6, {0, 1, 0, 0.5f}), Whole(), 1.0f, nullptr},
      {"clipped by its region", Quad(1, 1, 6, 4, {0, 0, 1, 1}), clipped, 1.0f, nullptr},
      {"moved by its region", Quad(0, 0, 2, 2, {1, 1, 0, 1}), moved, 1.0f, nullptr},
      {"scaled", Quad(1, 1, 2, 1, {1, 0, 1, 1}), Whole(), 2.0f, nullptr},
      {"a scale not above 0 counts as 1", Quad(1, 1, 2, 2, {1, 0, 0, 1}), Whole(), -2.0f, nullptr},
      {"colour transform", Quad(2, 2, 3, 3, {1, 0, 0, 1}), Whole(), 1.0f, &swap},
      {"one pixel", Quad(7, 5, 1, 1, {1, 1, 1, 1}), Whole(), 1.0f, nullptr},
  };
  auto runtime = MakeRuntime();
  const ResourceHandle target = MakeTexture(*runtime, kWidth, kHeight);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<UiInstance> instances = {c.quad};
    const std::vector<UiRegion> regions = {c.region};
    const std::vector<UiDraw> draws = {{0, 1, 0xFFFFFFFFu}};
    UiBatch batch = Batch(instances, regions, draws);
    batch.scale = c.scale;
    if (c.transform != nullptr) {
      batch.transforms = c.transform;
      batch.transformCount = 1;
    }
    ASSERT_TRUE(runtime->SubmitUiBatch(target, kBlack, batch).IsValid());
    EXPECT_EQ(Pixels(*runtime, target),
              Reference(c.quad, c.region, c.scale > 0.0f ? c.scale : 1.0f, c.transform));
  }
}

TEST(UiBatch, DrawsMustStayInsideTheBatchsInstances) {
  auto runtime = MakeRuntime();
  const ResourceHandle target = MakeTexture(*runtime, kWidth, kHeight);
  const std::vector<UiInstance> instances = {Quad(0, 0, 1, 1, {1, 0, 0, 1}),
                                             Quad(1, 0, 1, 1, {0, 1, 0, 1}),
                                             Quad(2, 0, 1, 1, {0, 0, 1, 1})};
  const std::vector<UiRegion> regions = {Whole()};
  // The first ends exactly at the batch's end and is drawn; the second runs one past and is
  // skipped; the third is empty.
  const std::vector<UiDraw> draws = {{1, 2, 0xFFFFFFFFu}, {0, 4, 0xFFFFFFFFu}, {0, 0, 0}};
  ASSERT_TRUE(runtime->SubmitUiBatch(target, kBlack, Batch(instances, regions, draws)).IsValid());
  const std::vector<std::uint8_t> pixels = Pixels(*runtime, target);
  EXPECT_EQ(pixels[2], 0);    // pixel 0 left black
  EXPECT_EQ(pixels[5], 255);  // pixel 1 green
  EXPECT_EQ(pixels[8], 255);  // pixel 2 blue
}

TEST(UiBatch, TexturesAndAtlasCoverageShapeTheQuad) {
  auto runtime = MakeRuntime();
  const ResourceHandle target = MakeTexture(*runtime, kWidth, kHeight);
  const ResourceHandle atlas = MakeTexture(*runtime, 1, 1, TextureFormat::R8Unorm);
  const std::uint8_t coverage = 128;
  ASSERT_TRUE(runtime->UploadTexture(atlas, &coverage, 1, 1).IsValid());
  const ResourceHandle picture = MakeTexture(*runtime, 1, 1);
  const std::uint8_t bgra[4] = {255, 0, 0, 255};  // blue
  ASSERT_TRUE(runtime->UploadTexture(picture, bgra, 4, 1).IsValid());

  UiInstance glyph = Quad(0, 0, 1, 1, {1, 1, 1, 1});
  glyph.flags = kUiSampleAtlas;
  UiInstance image = Quad(1, 0, 1, 1, {1, 1, 1, 1});
  image.flags = kUiSampleTexture;
  UiInstance missing = Quad(2, 0, 1, 1, {1, 1, 1, 1});
  missing.flags = kUiSampleTexture;
  const std::vector<UiInstance> instances = {glyph, image, missing};
  const std::vector<UiRegion> regions = {Whole()};
  const std::vector<UiDraw> draws = {{0, 1, 0xFFFFFFFFu}, {1, 1, 0}, {2, 1, 0xFFFFFFFFu}};
  UiBatch batch = Batch(instances, regions, draws);
  batch.atlas = atlas;
  batch.textures = &picture;
  batch.textureCount = 1;
  ASSERT_TRUE(runtime->SubmitUiBatch(target, kBlack, batch).IsValid());
  const std::vector<std::uint8_t> pixels = Pixels(*runtime, target);
  EXPECT_EQ(pixels[0], 128);  // white at half coverage
  EXPECT_EQ(pixels[4], 255);  // the picture's blue
  EXPECT_EQ(pixels[6], 0);
  EXPECT_EQ(pixels[8], 0);  // no texture: nothing drawn
  EXPECT_EQ(pixels[10], 0);
}

TEST(UiBatch, TheDescriptorRingGrowsToThreePairsADraw) {
  auto runtime = MakeRuntime();
  const ResourceHandle target = MakeTexture(*runtime, 4, 4);
  const std::vector<UiInstance> instances = {Quad(0, 0, 1, 1, {1, 1, 1, 1})};
  const std::vector<UiRegion> regions = {Whole()};
  for (const auto& [draws, pairs, retired] :
       {std::tuple{100u, 1024u, 0u}, std::tuple{400u, 1200u, 1u}, std::tuple{100u, 1200u, 1u}}) {
    const std::vector<UiDraw> list(draws, UiDraw{0, 1, 0xFFFFFFFFu});
    ASSERT_TRUE(runtime->SubmitUiBatch(target, kBlack, Batch(instances, regions, list)).IsValid());
    EXPECT_EQ(runtime->DescriptorPairCapacity(), pairs);
    EXPECT_EQ(runtime->RetiredDescriptorRings(), retired);
  }
}

// Draws in flight keep the textures they were recorded with, however often the descriptor
// ring wraps before they run.
TEST(UiBatch, AWrappedDescriptorRingDoesNotChangeDrawsInFlight) {
  auto runtime = MakeRuntime();
  const ResourceHandle first = MakeTexture(*runtime, 2, 2);
  const ResourceHandle other = MakeTexture(*runtime, 2, 2);
  const ResourceHandle red = MakeTexture(*runtime, 1, 1);
  const ResourceHandle blue = MakeTexture(*runtime, 1, 1);
  const std::uint8_t redBytes[4] = {0, 0, 255, 255};
  const std::uint8_t blueBytes[4] = {255, 0, 0, 255};
  ASSERT_TRUE(runtime->UploadTexture(red, redBytes, 4, 1).IsValid());
  ASSERT_TRUE(runtime->UploadTexture(blue, blueBytes, 4, 1).IsValid());
  UiInstance quad = Quad(0, 0, 2, 2, {1, 1, 1, 1});
  quad.flags = kUiSampleTexture;
  const std::vector<UiInstance> instances = {quad};
  const std::vector<UiRegion> regions = {Whole()};
  StalledQueue stall(*runtime, QueueKind::Direct);
  const std::vector<UiDraw> one = {{0, 1, 0}};
  UiBatch batch = Batch(instances, regions, one);
  batch.textures = &red;
  batch.textureCount = 1;
  const SubmitTicket inFlight = runtime->SubmitUiBatch(first, kBlack, batch);
  ASSERT_TRUE(inFlight.IsValid());
  const std::vector<UiDraw> many(300, UiDraw{0, 1, 0});
  UiBatch later = Batch(instances, regions, many);
  later.textures = &blue;
  later.textureCount = 1;
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(runtime->SubmitUiBatch(other, kBlack, later).IsValid());
  EXPECT_EQ(runtime->DescriptorPairCapacity(), 1024u);
  stall.Resume();
  const std::vector<std::uint8_t> pixels = Pixels(*runtime, first);
  EXPECT_EQ(pixels[2], 255);
  EXPECT_EQ(pixels[0], 0);
}

TEST(UiBatch, EveryRefusalIsCountedByItsCause) {
  auto runtime = MakeRuntime();
  const ResourceHandle target = MakeTexture(*runtime, 4, 4);
  const std::vector<UiInstance> instances = {Quad(0, 0, 1, 1, {1, 1, 1, 1}),
                                             Quad(1, 1, 1, 1, {1, 1, 1, 1})};
  const std::vector<UiRegion> regions = {Whole()};
  const std::vector<UiDraw> draws = {{0, 2, 0xFFFFFFFFu}};
  const UiBatch good = Batch(instances, regions, draws);

  ResourceHandle emptyLease = target;
  emptyLease.lease = std::make_shared<const TextureLease>(runtime->Identity(), nullptr, 0);
  EXPECT_FALSE(runtime->SubmitUiBatch(emptyLease, kBlack, good).IsValid());
  EXPECT_FALSE(runtime->SubmitUiBatch(ResourceHandle{}, kBlack, good).IsValid());
  UiBatch noRegions = good;
  noRegions.regionCount = 0;
  EXPECT_FALSE(runtime->SubmitUiBatch(target, kBlack, noRegions).IsValid());
  runtime->Device().Faults().FailNext(soft::FaultKind::StateObject, soft::kFail);
  EXPECT_FALSE(runtime->SubmitUiBatch(target, kBlack, good).IsValid());
  runtime->Device().Faults().FailNext(soft::FaultKind::CommandList, soft::kOutOfMemory);
  EXPECT_FALSE(runtime->SubmitUiBatch(target, kBlack, good).IsValid());
  SubmitTicket filler;
  {
    // The ring full but for the instances: the regions' upload is refused, and then the
    // instances' own.
    StalledQueue stall(*runtime, QueueKind::Direct);
    ASSERT_TRUE(runtime->AllocateUpload(RuntimeSoftware::kRingBytes - 160, 16));
    filler = runtime->Signal(QueueKind::Direct);
    runtime->CommitUpload(filler);
    EXPECT_FALSE(runtime->SubmitUiBatch(target, kBlack, good).IsValid());
    EXPECT_FALSE(runtime->SubmitUiBatch(target, kBlack, good).IsValid());
  }
  ASSERT_EQ(runtime->Wait(filler, kDeadlineMs), TicketStatus::Complete);
  ASSERT_TRUE(runtime->SubmitUiBatch(target, kBlack, good).IsValid());
  const auto& ui = runtime->Ui();
  EXPECT_EQ(ui.attempts.load(), 8u);
  EXPECT_EQ(ui.refusedTarget.load(), 2u);
  EXPECT_EQ(ui.refusedEmpty.load(), 1u);
  EXPECT_EQ(ui.refusedPipeline.load(), 1u);
  EXPECT_EQ(ui.refusedCommandList.load(), 1u);
  EXPECT_EQ(ui.refusedUploadB.load(), 1u);
  EXPECT_EQ(ui.refusedUploadA.load(), 1u);
  EXPECT_NE(runtime->Describe().find(
                "\n  ui submits: 1 accepted, 7 refused (2 target, 1 empty, 1 pipeline, 1 command "
                "list, 2 upload ring)"),
            std::string::npos);
}

TEST(PrimitiveDrawing, TrianglesAreFilledWithTheirVertexColours) {
  auto runtime = MakeRuntime();
  const ResourceHandle target = MakeTexture(*runtime, kWidth, kHeight);
  // A pipeline that failed to be made is tried again on the next call.
  const PrimitiveVertex one{0, 0, {1, 1, 1, 1}};
  runtime->Device().Faults().FailNext(soft::FaultKind::StateObject, soft::kFail);
  EXPECT_FALSE(runtime->DrawPrimitives(target, {}, &one, 1).IsValid());
  // Two triangles cover the left half in red.
  const std::vector<PrimitiveVertex> vertices = {{0, 0, {1, 0, 0, 1}}, {4, 0, {1, 0, 0, 1}},
                                                 {0, 6, {1, 0, 0, 1}}, {4, 0, {1, 0, 0, 1}},
                                                 {4, 6, {1, 0, 0, 1}}, {0, 6, {1, 0, 0, 1}}};
  ASSERT_TRUE(
      runtime->DrawPrimitives(target, {0, 0, 1, 1}, vertices.data(), vertices.size()).IsValid());
  const std::vector<std::uint8_t> pixels = Pixels(*runtime, target);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
      EXPECT_EQ(p[2], x < 4 ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[0], x < 4 ? 0 : 255) << x << "," << y;
    }
  }
  EXPECT_FALSE(runtime->DrawPrimitives(target, {}, nullptr, 3).IsValid());
  EXPECT_FALSE(runtime->DrawPrimitives(target, {}, vertices.data(), 0).IsValid());
  EXPECT_TRUE(runtime->DrawPrimitives(target, {}, vertices.data(), 3).IsValid());
  runtime->MarkDeviceLost();
  EXPECT_FALSE(runtime->DrawPrimitives(target, {}, vertices.data(), 3).IsValid());
}

}  // namespace
}  // namespace crl::gpu
