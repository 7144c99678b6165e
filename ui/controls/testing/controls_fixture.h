#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/in_process_clipboard.h"
#include "platform/time/monotonic_clock.h"
#include "ui/render/recording_renderer.h"
#include "ui/window/headless_backend.h"
#include "ui/window/message_pump.h"
#include "ui/window/window.h"

namespace crl::ui::testing {

// A headless window holding the control under test, an in-process clipboard, a clock the test
// moves by hand, and a scripted menu presenter that answers the next menu with `menuChoice` and
// keeps the rows it was shown.
class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() {
    auto backend = std::make_unique<HeadlessBackend>();
    SetCurrentBackend(std::move(backend));
    previousClipboard_ = platform::SetClipboardBackend(std::make_shared<platform::InProcessClipboard>());
    platform::SetMonotonicClockForTesting([this] { return now; });
    SetMenuPresenter([this](Window&, Point, const std::vector<MenuItem>& rows, bool, Rect,
                            std::function<void(int32_t)> choose, std::function<void(int32_t)>) {
      menuRows = rows;
      ++menusShown;
      if (menuChoice != 0 && choose) choose(menuChoice);
    });
  }
  ~ControlsTest() override {
    window.reset();
    SetMenuPresenter(nullptr);
    platform::SetMonotonicClockForTesting(nullptr);
    platform::SetClipboardBackend(previousClipboard_);
    SetCurrentBackend(nullptr);
  }

  void Show(std::shared_ptr<Element> content, float width = 400, float height = 300) {
    window = std::make_unique<Window>();
    WindowOptions options;
    options.secondary = true;
    ASSERT_TRUE(window->Create(u"Test", width, height, options));
    window->SetContent(std::move(content));
    window->ShowAndActivate();
    PumpPendingMessages(1000);
    window->Relayout();
  }
  RecordingRenderer& Recorder() { return *static_cast<RecordingRenderer*>(window->GetRenderer()); }
  std::vector<std::string> PaintCalls(Element& element) {
    RecordingRenderer& r = Recorder();
    r.TakeCalls();
    element.PaintBackground(r);
    element.OnPaint(r);
    return r.TakeCalls();
  }
  static KeyEvent Key(int32_t key, KeyMod mods = 0) { return KeyEvent{key, 0, mods, false}; }
  static KeyEvent Char(char16_t c) { return KeyEvent{0, static_cast<uint16_t>(c), 0, false}; }
  static PointerEvent PointerAt(Point p, int32_t button = 1, KeyMod mods = 0, int32_t clicks = 1) {
    PointerEvent e;
    e.position = p;
    e.button = button;
    e.modifiers = mods;
    e.clickCount = clicks;
    return e;
  }

  int64_t now = 1000000;
  std::unique_ptr<Window> window;
  std::vector<MenuItem> menuRows;
  int32_t menuChoice = 0;
  int menusShown = 0;

 private:
  std::shared_ptr<platform::ClipboardBackend> previousClipboard_;
};

}  // namespace crl::ui::testing
