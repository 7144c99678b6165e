#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/test_sync.h"
#include "ui/cairo/cairo_renderer.h"
#include "ui/font_picker/font_picker.h"
#include "ui/testing/xvfb_server.h"
#include "ui/theme/style.h"
#include "ui/window/native_backend.h"
#include "ui/window/window.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

// The picker in a real window on a real display: samples drawn by the workers become images of
// the window's own renderer, and the rows show them.
TEST(FontPickerDisplayTest, SamplesReachTheWindowsRenderer) {
  testing::XvfbServer server;
  if (!server.Started()) GTEST_SKIP() << "Xvfb could not be started";
  auto backend = X11Backend::Connect(server.Display().c_str());
  ASSERT_TRUE(backend);
  SetCurrentBackend(std::move(backend));
  // Windows on a display paint through Cairo, as the program's windows do without a GPU.
  SetRendererFactory([] { return std::make_unique<CairoRenderer>(); });
  {
    auto picker = std::make_shared<FontPicker>();
    picker->systemFonts = {u"Urbanist", u"Nowhere Sans Display"};
    picker->SetProjectFonts({u"x"}, u"");
    picker->SetProjectFonts({}, u"");
    auto window = std::make_unique<Window>();
    WindowOptions options;
    options.secondary = true;
    ASSERT_TRUE(window->Create(u"Fonts", 300, 360, options));
    window->SetContent(picker);
    window->ShowAndActivate();
    window->Relayout();
    Renderer* renderer = window->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    const std::u16string key = FontPreviewCache::MakeKey(u"Urbanist", 20, 0xFFE6EEF2u);
    const std::u16string missing = FontPreviewCache::MakeKey(u"Nowhere Sans Display", 20, 0xFFE6EEF2u);
    // Painting asks for the samples; polling turns finished ones into images of the renderer.
    EXPECT_TRUE(platform::test_sync::Eventually([&] {
      window->Paint(nullptr, nullptr);
      picker->PollPreviews(*renderer);
      return picker->previews->CachedCount() == 1 &&
             picker->previews->Failures(missing) == FontPreviewCache::kMaxFailures;
    })) << picker->previews->CachedCount() << " cached, " << picker->previews->Failures(key)
        << " failures, pending " << picker->previews->IsPending(key);
    EXPECT_NE(picker->previews->Sample(u"Urbanist", 20, 0xFFE6EEF2u), 0u);
    FrameCapture capture;
    ASSERT_TRUE(window->Paint(nullptr, &capture));
    ASSERT_TRUE(capture.complete);
    // Row 0 (26 high below the 26-high filter line) holds light sample pixels on the dark row.
    int light = 0;
    for (uint32_t y = 30; y < 48 && y < capture.height; ++y) {
      for (uint32_t x = 8; x < 120 && x < capture.width; ++x) {
        const uint8_t* p = capture.pixels.data() + (size_t{y} * capture.width + x) * 4;
        if (p[0] > 160 && p[1] > 160 && p[2] > 160) ++light;
      }
    }
    EXPECT_GT(light, 10);
    window.reset();
  }
  SetRendererFactory(nullptr);
  SetCurrentBackend(nullptr);
}

}  // namespace
}  // namespace crl::ui
