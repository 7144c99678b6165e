#include "ui/renderer_choice/window_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gpu/runtime/gpu_runtime.h"
#include "gpu/runtime/runtime_software.h"
#include "gpu/software/faults.h"
#include "ui/core/element.h"
#include "ui/gpu_paint/gpu_renderer.h"
#include "ui/testing/window_pixels.h"
#include "ui/testing/xvfb_server.h"
#include "ui/window/headless_backend.h"
#include "ui/window/native_backend.h"
#include "ui/window/window.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

constexpr int32_t kWidth = 48, kHeight = 32;
const Color kBackground{0.1f, 0.2f, 0.6f, 1};
const Color kInk{1, 0.8f, 0, 1};

// A window painting a known picture: the background colour with one rectangle of ink.
std::unique_ptr<Window> OpenWindow() {
  auto window = std::make_unique<Window>();
  WindowOptions options;
  options.secondary = true;
  if (!window->Create(u"Painter", kWidth, kHeight, options)) return nullptr;
  window->SetContent(std::make_shared<Element>());
  window->onPaintBackground = [](Renderer& r) {
    r.Clear(kBackground);
    r.FillRect({8, 8, 16, 8}, kInk);
    return true;
  };
  window->SetPlacement({10, 10, kWidth, kHeight, false});
  window->ShowAndActivate();
  return window;
}

WindowRenderer* RendererOf(Window& window) {
  return dynamic_cast<WindowRenderer*>(window.GetRenderer());
}

// Paints until a frame is presented: the GPU path skips frames while the last one is in flight.
bool PaintFrame(Window& window, FrameCapture* capture = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (window.Paint(nullptr, capture)) return true;
  }
  return false;
}

// 0x00RRGGBB of a B8G8R8A8 capture.
uint32_t CapturedPixel(const FrameCapture& capture, uint32_t x, uint32_t y) {
  const uint8_t* p = capture.pixels.data() + (size_t{y} * capture.width + x) * 4;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

uint32_t Rgb(const Color& c) {
  return PackColor(c) & 0xFFFFFFu;
}

// Both paths round blended colours their own way: each channel within 2.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 2)
      return false;
  }
  return true;
}

class WindowRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::SetSoftwareAdapterSwitch(true);
    SetRendererFactory([] { return std::make_unique<WindowRenderer>(true); });
  }
  void TearDown() override {
    window_.reset();
    SetRendererFactory(nullptr);
    SetCurrentBackend(nullptr);
  }
  std::unique_ptr<Window> window_;
};

TEST_F(WindowRendererTest, CairoWhenTheGpuPathIsNotChosenOrNotAllowed) {
  NativeSurface surface;
  surface.pixelWidth = 8;
  surface.pixelHeight = 8;
  struct Case {
    bool chosen, allowed, gpu;
  };
  for (const Case c :
       {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    WindowRenderer renderer(c.chosen);
    ASSERT_TRUE(renderer.Initialize(surface, c.allowed));
    EXPECT_EQ(renderer.UsesGpu(), c.gpu) << c.chosen << c.allowed;
    EXPECT_EQ(renderer.Stats().gpuBackend, c.gpu);
    EXPECT_TRUE(renderer.IsReady());
  }
}

// Counts the frames that took the shared device's lock.
class CountingDeviceProvider : public GraphicsDeviceProvider {
 public:
  gpu::soft::Device* Device() override { return nullptr; }
  bool TryLock(int32_t) override { return Lock(); }
  bool Lock() override {
    ++locks;
    return true;
  }
  void Unlock() override {}
  int locks = 0;
};

// A lost device makes the next frame start on Cairo, on the same surface, with the same
// picture, the pictures registered before still drawn under their ids, and the shared device's
// lock still held per frame.
TEST_F(WindowRendererTest, LostGpuSwitchesTheWindowToCairo) {
  SetCurrentBackend(std::make_unique<HeadlessBackend>());
  window_ = OpenWindow();
  ASSERT_TRUE(window_);
  WindowRenderer* renderer = RendererOf(*window_);
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(renderer->UsesGpu());
  const std::vector<uint32_t> green(4 * 4, 0xFF00FF00u);
  const uint32_t picture = renderer->RegisterImage(green.data(), 4, 4, 0);
  ASSERT_NE(picture, 0u);
  window_->onPaintOverlay = [picture](Renderer& r) {
    r.DrawRegisteredImage(picture, {30, 20, 4, 4}, std::nullopt, 1, kSampleNearest);
  };
  CountingDeviceProvider provider;
  renderer->SetGraphicsDeviceProvider(&provider);
  for (const bool lose : {false, true}) {
    if (lose) {
      ASSERT_TRUE(renderer->SimulateGpuDeviceLoss());
    }
    FrameCapture capture;
    ASSERT_TRUE(PaintFrame(*window_, &capture)) << lose;
    ASSERT_TRUE(capture.complete) << lose;
    EXPECT_TRUE(Near(CapturedPixel(capture, 2, 2), Rgb(kBackground))) << lose;
    EXPECT_TRUE(Near(CapturedPixel(capture, 12, 10), Rgb(kInk))) << lose;
    EXPECT_TRUE(Near(CapturedPixel(capture, 31, 21), 0x00FF00u)) << lose;
    EXPECT_EQ(renderer->UsesGpu(), !lose);
    EXPECT_EQ(renderer->Stats().gpuRecoveries, lose ? 1u : 0u);
  }
  EXPECT_GT(provider.locks, 0) << "Cairo frames after the fall-back hold the device's lock";
  EXPECT_EQ(renderer->ImageSize(picture), (Size{4, 4}));
}

// The same fallback after the painter refused too many frames in a row.
TEST_F(WindowRendererTest, RepeatedlyFailingGpuFramesSwitchTheWindowToCairo) {
  SetCurrentBackend(std::make_unique<HeadlessBackend>());
  window_ = OpenWindow();
  ASSERT_TRUE(window_);
  WindowRenderer* renderer = RendererOf(*window_);
  ASSERT_TRUE(renderer && renderer->UsesGpu());
  gpu::RuntimeSoftware* runtime = gpu::AsSoftware(renderer->Gpu()->Painter()->Runtime().get());
  ASSERT_NE(runtime, nullptr);
  ASSERT_TRUE(PaintFrame(*window_));
  // A device that refuses every present: the frames are refused until the painter gives up,
  // and the frame after that is painted by Cairo.
  uint32_t refused = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (renderer->UsesGpu() && std::chrono::steady_clock::now() < deadline) {
    const uint64_t before = renderer->Stats().gpuFramesRefused;
    runtime->Device().Faults().FailNext(gpu::soft::FaultKind::Present, gpu::soft::kFail);
    window_->Paint(nullptr, nullptr);
    if (renderer->UsesGpu()) {
      refused += static_cast<uint32_t>(renderer->Stats().gpuFramesRefused - before);
    } else {
      runtime = nullptr;
    }
  }
  EXPECT_EQ(refused, render::GpuPainter::kFailureLimit);
  EXPECT_FALSE(renderer->UsesGpu());
  EXPECT_EQ(renderer->Stats().gpuRecoveries, 1u);
  FrameCapture capture;
  ASSERT_TRUE(PaintFrame(*window_, &capture));
  EXPECT_TRUE(Near(CapturedPixel(capture, 12, 10), Rgb(kInk)));
}

TEST_F(WindowRendererTest, GpuFramesShowInTheX11Window) {
  testing::XvfbServer server;
  if (!server.Started()) GTEST_SKIP() << "Xvfb could not be started";
  auto backend = X11Backend::Connect(server.Display().c_str());
  ASSERT_TRUE(backend);
  SetCurrentBackend(std::move(backend));
  window_ = OpenWindow();
  ASSERT_TRUE(window_);
  WindowRenderer* renderer = RendererOf(*window_);
  ASSERT_TRUE(renderer && renderer->UsesGpu());
  const uint32_t id = window_->Native()->Id();
  // Frames reach the window from the runtime's queue thread: paint until the picture shows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<uint32_t> pixels;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    window_->Paint(nullptr, nullptr);
    pixels = testing::ReadWindowPixels(server.Display(), id, kWidth, kHeight);
    shown = pixels.size() == size_t{kWidth} * kHeight &&
            Near(pixels[2 * kWidth + 2], Rgb(kBackground)) &&
            Near(pixels[10 * kWidth + 12], Rgb(kInk));
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(renderer->UsesGpu());
  EXPECT_GE(renderer->Stats().gpuFramesPresented, 1u);
  window_.reset();
}

}  // namespace
}  // namespace crl::ui
