#include "ui/gpu_presentation/window_presentation.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/test_sync.h"
#include "ui/core/element.h"
#include "ui/testing/window_pixels.h"
#include "ui/testing/xvfb_server.h"
#include "ui/window/native_backend.h"
#include "ui/window/window.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

using crl::platform::test_sync::Eventually;

std::unique_ptr<Window> OpenWindow(int32_t x, int32_t y, int32_t w, int32_t h) {
  auto window = std::make_unique<Window>();
  WindowOptions options;
  options.secondary = true;
  if (!window->Create(u"Frames", static_cast<float>(w), static_cast<float>(h), options)) {
    return nullptr;
  }
  window->SetContent(std::make_shared<Element>());
  window->SetPlacement({x, y, w, h, false});
  window->ShowAndActivate();
  return window;
}

class X11PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Started()) GTEST_SKIP() << "Xvfb could not be started";
    auto backend = X11Backend::Connect(server_.Display().c_str());
    ASSERT_TRUE(backend);
    SetCurrentBackend(std::move(backend));
  }
  void TearDown() override {
    window_.reset();
    SetCurrentBackend(nullptr);
  }

  testing::XvfbServer server_;
  std::unique_ptr<Window> window_;
};

TEST_F(X11PresentationTest, FramesReachTheWindowRowByRow) {
  window_ = OpenWindow(10, 10, 64, 48);
  ASSERT_TRUE(window_);
  auto target = MakeWindowPresentation(*window_);
  auto* x11 = dynamic_cast<X11Presentation*>(target.get());
  ASSERT_NE(x11, nullptr);
  EXPECT_TRUE(x11->SupportsTearing());
  ASSERT_TRUE(Eventually([&] { return !x11->IsOccluded(); }));

  // Three rows of four pixels in rows padded to 24 bytes; the padding must never show.
  const uint32_t colours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  std::vector<uint32_t> rows(6 * 3, 0xFFFFFFFFu);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x)
      rows[y * 6 + x] = colours[y] + static_cast<uint32_t>(x);
  }
  for (int frame = 0; frame < 2; ++frame) {
    x11->Show(reinterpret_cast<const std::byte*>(rows.data()), 4, 3, 24);
  }
  EXPECT_EQ(x11->FramesShown(), 2u);
  std::vector<uint32_t> expected;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x)
      expected.push_back((colours[y] + static_cast<uint32_t>(x)) & 0xFFFFFF);
  }
  EXPECT_TRUE(Eventually([&] {
    return testing::ReadWindowPixels(server_.Display(), window_->Native()->Id(), 4, 3) == expected;
  }));
  EXPECT_TRUE(x11->UsesSharedMemory());  // Xvfb on this machine shares memory

  // Frames that cannot be right are refused, not shown.
  x11->Show(nullptr, 4, 3, 24);
  x11->Show(reinterpret_cast<const std::byte*>(rows.data()), 4, 3, 8);
  x11->Show(reinterpret_cast<const std::byte*>(rows.data()), 0, 3, 24);
  EXPECT_EQ(x11->FramesShown(), 2u);
}

TEST_F(X11PresentationTest, AHiddenOrCoveredWindowIsOccluded) {
  window_ = OpenWindow(10, 10, 64, 48);
  ASSERT_TRUE(window_);
  auto target = MakeWindowPresentation(*window_);
  ASSERT_NE(dynamic_cast<X11Presentation*>(target.get()), nullptr);
  ASSERT_TRUE(Eventually([&] { return !target->IsOccluded(); }));

  window_->Hide();
  EXPECT_TRUE(Eventually([&] { return target->IsOccluded(); }));
  window_->ShowAndActivate();
  EXPECT_TRUE(Eventually([&] { return !target->IsOccluded(); }));

  // Another program's window over the whole of ours.
  xcb_connection_t* c = xcb_connect(server_.Display().c_str(), nullptr);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t cover = xcb_generate_id(c);
  const uint32_t values[] = {1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, 0, 0, 200, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                    values);
  xcb_map_window(c, cover);
  xcb_flush(c);
  EXPECT_TRUE(Eventually([&] { return target->IsOccluded(); }));
  xcb_destroy_window(c, cover);
  xcb_flush(c);
  EXPECT_TRUE(Eventually([&] { return !target->IsOccluded(); }));
  xcb_disconnect(c);
}

TEST(WindowPresentationTest, WindowsWithoutADisplayKeepTheirFramesInMemory) {
  platform::testing::ScopedEnvironment backend("CRL_UI_BACKEND", "headless");
  SetCurrentBackend(nullptr);
  Window window;
  WindowOptions options;
  options.secondary = true;
  ASSERT_TRUE(window.Create(u"Frames", 64, 48, options));
  auto target = MakeWindowPresentation(window);
  auto* headless = dynamic_cast<gpu::HeadlessPresentation*>(target.get());
  ASSERT_NE(headless, nullptr);
  const uint32_t pixel = 0xFF112233u;
  headless->Show(reinterpret_cast<const std::byte*>(&pixel), 1, 1, 4);
  EXPECT_EQ(headless->FramesShown(), 1u);
  SetCurrentBackend(nullptr);
}

}  // namespace
}  // namespace crl::ui
