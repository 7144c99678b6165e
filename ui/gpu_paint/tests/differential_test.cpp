#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gpu/device/shared_texture_registry.h"
#include "gpu/runtime/gpu_runtime.h"
#include "gpu/software/executor.h"
#include "gpu/software/handles.h"
#include "gpu/software/resource.h"
#include "ui/cairo/cairo_renderer.h"
#include "ui/gpu_paint/gpu_renderer.h"

namespace crl::ui {
namespace {

constexpr uint32_t kWidth = 64, kHeight = 48;
// Per channel, on every pixel. Shape coverage, text and icons are rasterised by the same Cairo,
// Pango and librsvg code on both paths, so only the rounding of blended colours differs. Text is
// placed on whole pixels here: the GPU path snaps text sprites to device pixels, so text centred
// on a fraction of a pixel lands up to half a pixel away from Cairo's. Pattern cells are whole
// pixels wide: where a cell edge runs through a pixel centre, the two paths may pick different
// cells for that pixel.
constexpr int kTolerance = 2;

constexpr const char* kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
    "<path d=\"M2 2h12v3H2zM2 7h8v3H2zM2 12h12v2H2z\"/></svg>";

struct Scene {
  const char* name;
  std::function<void(Renderer&)> paint;
  // Drawing only the GPU path has (textures of the shared media device); `paint` is then the
  // same picture drawn by Cairo from pixels.
  std::function<void(GpuRenderer&)> gpuPaint = {};
};

// Pixels whose every position differs, so a picture drawn the wrong way round shows.
std::vector<uint32_t> Gradient(int32_t width, int32_t height, uint32_t alpha) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
  for (uint32_t i = 0; i < pixels.size(); ++i)
    pixels[i] = alpha << 24 | (i * 40u % 256u) << 16 | (i * 7u % 256u) << 8 | 0x80u;
  return pixels;
}

std::vector<uint32_t> Premultiplied(std::vector<uint32_t> pixels) {
  for (uint32_t& p : pixels) {
    const uint32_t a = p >> 24;
    auto ch = [a](uint32_t c) { return (c * a + 127) / 255; };
    p = a << 24 | ch(p >> 16 & 0xFF) << 16 | ch(p >> 8 & 0xFF) << 8 | ch(p & 0xFF);
  }
  return pixels;
}

// A texture of the shared media device holding the picture, registered with its producer's
// fence already past the value that marks the write.
struct SharedPicture {
  std::shared_ptr<gpu::soft::Resource> texture;
  std::shared_ptr<gpu::soft::Fence> fence = std::make_shared<gpu::soft::Fence>(1);
  gpu::soft::SharedHandle fenceHandle = 0;

  SharedPicture(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
    gpu::soft::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = gpu::soft::Format::B8G8R8A8Unorm;
    desc.miscFlags = gpu::soft::kMiscShared;
    texture = gpu::soft::Resource::MakeTexture(desc);
    for (uint32_t row = 0; row < height; ++row)
      std::copy_n(pixels.data() + size_t{row} * width, width,
                  reinterpret_cast<uint32_t*>(texture->RowPointer(0, row)));
    fenceHandle = gpu::soft::CreateSharedHandle(fence);
    auto& registry = SharedTextureRegistry::Instance();
    registry.Register(texture.get(), gpu::soft::CreateSharedHandle(texture),
                      static_cast<int32_t>(width), static_cast<int32_t>(height), true);
    registry.SetFence(texture.get(), fenceHandle, 1);
  }
  ~SharedPicture() {
    SharedTextureRegistry::Instance().Remove(texture.get());
    gpu::soft::CloseSharedHandle(fenceHandle);
  }
};

const Color kInk{0.95f, 0.85f, 0.2f, 1};
const Color kBlue{0.2f, 0.4f, 0.9f, 1};

const Scene kScenes[] = {
    {"rectangles",
     [](Renderer& r) {
       r.FillRect({4, 4, 20, 12}, kInk);
       r.FillRect({30.5f, 4.25f, 20, 12}, kBlue);
       r.DrawRect({6, 24, 24, 16}, kInk, 2);
       r.DrawRect({36.5f, 24.5f, 20, 16}, kBlue, 1);
     }},
    {"rounded rectangles and circles",
     [](Renderer& r) {
       r.FillRoundedRect({4, 4, 26, 18}, 6, kInk);
       r.DrawRoundedRect({36, 4, 24, 18}, 5, kBlue, 1.5f);
       r.FillCircle({16, 36}, 8.5f, kBlue);
       r.DrawLine({30, 30}, {60, 44}, kInk, 2);
     }},
    {"polygons",
     [](Renderer& r) {
       const Point triangle[3] = {{3.3f, 40.6f}, {14.2f, 3.7f}, {27.8f, 33.1f}};
       r.FillPolygon(triangle, 3, kInk);
       const Point quad[4] = {{34.5f, 6.2f}, {58.9f, 12.4f}, {52.3f, 27.7f}, {31.1f, 21.6f}};
       r.FillPolygon(quad, 4, kBlue);
       const Point pentagon[5] = {
           {46.4f, 30.2f}, {58.7f, 37.1f}, {55.2f, 45.6f}, {40.9f, 45.3f}, {37.6f, 36.9f}};
       r.PushTransform({1, 0, 0, 1, 0.25f, -0.5f});
       r.FillPolygon(pentagon, 5, {1, 1, 1, 0.7f});
       r.PopTransform();
       // Two polygons that share a corner and an edge stay two shapes, seam and all.
       const Point first[3] = {{4.5f, 44.2f}, {20.3f, 42.6f}, {30.4f, 46.8f}};
       const Point second[3] = {{4.5f, 44.2f}, {30.4f, 46.8f}, {12.7f, 47.5f}};
       r.FillPolygon(first, 3, kBlue);
       r.FillPolygon(second, 3, kBlue);
     }},
    {"geometry that is no geometry",
     [](Renderer& r) {
       // Refused on both paths; what follows draws as usual.
       r.FillRect({0, 0, 64, 24}, kInk);
       r.PushTransform({NAN, 0, 0, 1, 0, 0});
       r.FillRect({0, 0, 64, 48}, kBlue);
       r.PushClip({0, 0, 10, 10});
       r.PopClip();
       r.PopTransform();
       r.PushTransform({0, 0, 0, 0, 5, 5});
       r.FillCircle({4, 4}, 3, kBlue);
       r.PopTransform();
       r.PushTransform({INFINITY, 0, 0, 1, 0, 0});
       r.FillRect({0, 0, 4, 4}, kBlue);
       r.PopTransform();
       r.FillCircle({10, 10}, INFINITY, kBlue);
       r.FillRoundedRect({0, 0, INFINITY, INFINITY}, 2, kBlue);
       r.FillRect({NAN, 0, 10, 10}, kBlue);
       r.DrawLine({0, 0}, {INFINITY, 5}, kBlue, 1);
       const Point corners[3] = {{0, 0}, {NAN, 4}, {4, 0}};
       r.FillPolygon(corners, 3, kBlue);
       r.FillPattern({0, 0, 8, 8}, 0, kBlue, kInk, INFINITY);
       r.DrawText(u"Reel", {NAN, 2, 60, 20}, kBlue, 14, false, kAlignLeading, kAlignTop, false,
                  kTextInterface, false, true);
       r.PushClip({NAN, 0, 64, 48});
       r.FillRect({0, 0, 64, 48}, kBlue);
       r.PopClip();
       r.FillRect({20, 20, 10, 10}, kBlue);
     }},
    {"text",
     [](Renderer& r) {
       r.DrawText(u"Reel", {2, 2, 60, 20}, kInk, 14, false, kAlignLeading, kAlignTop, false,
                  kTextInterface, false, true);
       r.DrawText(u"42", {40, 24, 22, 22}, kBlue, 16, true, kAlignLeading, kAlignTop, false,
                  kTextInterface, false, true);
     }},
    {"icons",
     [](Renderer& r) {
       r.DrawIcon(kIcon, {4, 4, 16, 16}, kInk);
       r.DrawIcon(kIcon, {28, 12, 32, 32}, kBlue);
     }},
    {"clips",
     [](Renderer& r) {
       r.PushClip({10, 10, 30, 20});
       r.FillRect({0, 0, 64, 48}, kInk);
       r.PushClip({20, 0, 40, 48});
       r.FillRoundedRect({14, 14, 40, 30}, 8, kBlue);
       r.PopClip();
       r.PopClip();
       r.FillRect({50, 36, 10, 8}, kBlue);
     }},
    {"opacity and translation",
     [](Renderer& r) {
       r.FillRect({4, 4, 40, 30}, kInk);
       r.PushOpacity(0.5f);
       r.FillRect({20, 14, 40, 30}, kBlue);
       r.PushOpacity(0.5f);
       r.FillCircle({14, 34}, 10, {1, 1, 1, 1});
       r.PopOpacity();
       r.PopOpacity();
       r.PushTransform({1, 0, 0, 1, 30, 2});
       r.FillRoundedRect({0, 0, 20, 10}, 3, {0.9f, 0.2f, 0.3f, 1});
       r.PopTransform();
     }},
    {"pictures",
     [](Renderer& r) {
       std::vector<uint32_t> pixels(6 * 6);
       for (uint32_t i = 0; i < pixels.size(); ++i)
         pixels[i] = 0xFF000000u | (i * 40u % 256u) << 16 | (i * 7u % 256u) << 8 | 0x80u;
       const uint32_t id = r.RegisterImage(pixels.data(), 6, 6, 0);
       ASSERT_NE(id, 0u);
       r.DrawRegisteredImage(id, {10, 10, 6, 6}, std::nullopt, 1, kSampleNearest);
       r.DrawRegisteredImage(id, {30, 20, 4, 4}, Rect{2, 2, 4, 4}, 0.5f, kSampleNearest);
     }},
    {"translucent and mirrored pictures",
     [](Renderer& r) {
       const std::vector<uint32_t> pixels = Premultiplied(Gradient(6, 6, 0x80));
       const uint32_t id = r.RegisterImage(pixels.data(), 6, 6, 1);
       ASSERT_NE(id, 0u);
       r.FillRect({0, 0, 64, 24}, kInk);
       r.DrawRegisteredImage(id, {10, 10, 6, 6}, std::nullopt, 1, kSampleNearest);
       r.PushTransform({-1, 0, 0, -1, 60, 44});  // a half turn
       r.DrawRegisteredImage(id, {10, 10, 6, 6}, std::nullopt, 0.75f, kSampleNearest);
       r.PopTransform();
     }},
    {"pixel buffers",
     [](Renderer& r) {
       static const std::vector<uint32_t> opaque = Gradient(8, 6, 0xFF);
       static const std::vector<uint32_t> translucent = Premultiplied(Gradient(6, 6, 0x60));
       r.FillRect({0, 20, 64, 28}, kInk);
       r.DrawPixels(opaque.data(), 8, 6, 1, 1, {2, 2, 8, 6}, 1);
       PixelBuffer buffer;
       buffer.pixels = translucent.data();
       buffer.width = buffer.height = 6;
       buffer.version = 1;
       buffer.ownerKey = 2;
       buffer.alphaMode = 1;
       buffer.source = {1, 1, 4, 4};
       buffer.opacity = 0.75f;
       r.DrawPixelBuffer(buffer, {20, 24, 4, 4});
       buffer.source = {};
       buffer.tiled = true;
       r.DrawPixelBuffer(buffer, {30, 22, 20, 15});
     }},
    {"patterns",
     [](Renderer& r) {
       r.FillPattern({3, 3, 24, 17}, 0, kInk, kBlue, 1);
       r.FillPattern({30.5f, 3.25f, 30, 18}, 4, kInk, {0.2f, 0.4f, 0.9f, 0.5f}, 2);
       r.PushTransform({1, 0, 0, 1, 3, 1});
       r.FillPattern({1, 25, 26, 18}, 3, {1, 1, 1, 0.6f}, kBlue, 3);
       r.PopTransform();
       r.PushOpacity(0.5f);
       r.FillPattern({34, 26, 26, 18}, 5, kInk, kBlue, 2);
       r.PopOpacity();
     }},
    {"shared textures",
     [](Renderer& r) {
       const std::vector<uint32_t> pixels = Gradient(8, 6, 0xFF);
       const uint32_t id = r.RegisterImage(pixels.data(), 8, 6, 0);
       ASSERT_NE(id, 0u);
       r.DrawRegisteredImage(id, {4, 4, 8, 6}, std::nullopt, 1, kSampleNearest);
       r.DrawRegisteredImage(id, {20, 4, 4, 4}, Rect{2, 1, 4, 4}, 0.5f, kSampleNearest);
       const QuarterTurn half = QuarterTurnPlacement({40, 20, 8, 6}, 2);
       r.PushTransform(*half.transform);
       r.DrawRegisteredImage(id, half.rect, std::nullopt, 1, kSampleNearest);
       r.PopTransform();
     },
     [](GpuRenderer& r) {
       const SharedPicture picture(Gradient(8, 6, 0xFF), 8, 6);
       const gpu::soft::Resource* texture = picture.texture.get();
       EXPECT_TRUE(r.DrawImage(texture, 8, 6, {4, 4, 8, 6}, 1, 0));
       EXPECT_TRUE(r.DrawImageRegion(texture, 8, 6, {2, 1, 4, 4}, {20, 4, 4, 4}, Matrix3x2{},
                                     {0, 0, 64, 48}, 0.5f));
       EXPECT_TRUE(r.DrawImage(texture, 8, 6, {40, 20, 8, 6}, 1, 2));
       EXPECT_EQ(r.SharedTextures(), 1u);
     }},
};

std::vector<uint8_t> PaintCairo(const Scene& scene) {
  CairoRenderer r;
  NativeSurface s;
  s.pixelWidth = kWidth;
  s.pixelHeight = kHeight;
  EXPECT_TRUE(r.Initialize(s, false));
  EXPECT_TRUE(r.BeginFrame());
  r.Clear({0.1f, 0.1f, 0.12f, 1});
  scene.paint(r);
  std::vector<uint8_t> pixels;
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(r.ReadBackTarget(pixels, w, h));
  return pixels;
}

std::vector<uint8_t> PaintGpu(const Scene& scene) {
  GpuRenderer r;
  NativeSurface s;
  s.pixelWidth = kWidth;
  s.pixelHeight = kHeight;
  if (!r.Initialize(s, true)) {
    ADD_FAILURE() << "no GPU path";
    return {};
  }
  EXPECT_TRUE(r.BeginFrame());
  r.Clear({0.1f, 0.1f, 0.12f, 1});
  if (scene.gpuPaint) {
    scene.gpuPaint(r);
  } else {
    scene.paint(r);
  }
  FrameCapture capture;
  EXPECT_TRUE(r.Present(nullptr, &capture));
  EXPECT_TRUE(capture.complete);
  EXPECT_EQ(capture.width, kWidth);
  EXPECT_EQ(r.Stats().gpuCommandsDeferred, 0u);
  return capture.pixels;
}

// The same interface drawing painted by Cairo and by the display-list path on the software GPU
// gives the same picture within the tolerance on every pixel.
TEST(DifferentialTest, CairoAndTheGpuPathPaintTheSamePictures) {
  gpu::SetSoftwareAdapterSwitch(true);
  for (const Scene& scene : kScenes) {
    const std::vector<uint8_t> cairo = PaintCairo(scene);
    const std::vector<uint8_t> gpu = PaintGpu(scene);
    ASSERT_EQ(cairo.size(), gpu.size()) << scene.name;
    int worst = 0;
    size_t beyond = 0, firstBeyond = 0;
    for (size_t i = 0; i < cairo.size(); ++i) {
      const int d = std::abs(int{cairo[i]} - int{gpu[i]});
      worst = std::max(worst, d);
      if (d > kTolerance && beyond++ == 0) firstBeyond = i;
    }
    EXPECT_EQ(beyond, 0u) << scene.name << ": worst difference " << worst << ", first at pixel ("
                          << (firstBeyond / 4) % kWidth << ", " << (firstBeyond / 4) / kWidth
                          << ") channel " << firstBeyond % 4;
  }
}

// Shapes far larger than any window, off the pixel grid, are left out of the frame rather than
// rasterised into coverage the size of the shape.
TEST(DifferentialTest, ShapesBeyondAnyWindowAreLeftOutOfTheGpuFrame) {
  gpu::SetSoftwareAdapterSwitch(true);
  GpuRenderer r;
  NativeSurface s;
  s.pixelWidth = 16;
  s.pixelHeight = 16;
  ASSERT_TRUE(r.Initialize(s, true));
  ASSERT_TRUE(r.BeginFrame());
  r.FillCircle({4, 4}, 1e30f, kBlue);
  r.FillRect({0.5f, 0.5f, 1e9f, 3}, kBlue);
  r.DrawLine({0, 0.5f}, {1e30f, 0.5f}, kBlue, 1);
  r.FillRoundedRect({-1e30f, -1e30f, 2e30f, 2e30f}, 1e30f, kBlue);
  r.FillRect({0, 0, 1, 1}, kInk);
  FrameCapture capture;
  ASSERT_TRUE(r.Present(nullptr, &capture));
  EXPECT_EQ(r.Stats().gpuCommandsDeferred, 4u);
  ASSERT_TRUE(capture.complete);
  EXPECT_EQ(capture.pixels[3], 255) << "the rest of the frame is drawn";
}

}  // namespace
}  // namespace crl::ui
