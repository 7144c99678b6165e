#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/scoped_environment.h"
#include "platform/text/text_conversion.h"
#include "ui/core/ui_test_mode.h"
#include "ui/render/recording_renderer.h"
#include "ui/window/headless_backend.h"
#include "ui/window/message_pump.h"
#include "ui/window/window.h"

namespace crl::ui::testing {

// A headless backend for the thread and a created, shown window; test mode on or off.
class HeadlessWindowTest : public ::testing::Test {
 protected:
  explicit HeadlessWindowTest(bool testMode = false)
      : testModeEnv_(std::in_place, "RHV_UI_TEST_MODE", testMode ? "1" : nullptr) {
    ReadUiTestModeFromEnvironment();
    auto backend = std::make_unique<HeadlessBackend>();
    backend_ = backend.get();
    SetCurrentBackend(std::move(backend));
  }
  ~HeadlessWindowTest() override {
    window_.reset();
    SetCurrentBackend(nullptr);
    testModeEnv_.reset();
    ReadUiTestModeFromEnvironment();
  }

  // Secondary windows, so that closing one does not end a message loop of a later test.
  void Open(std::shared_ptr<Element> content, float width = 400, float height = 300,
            bool secondary = true) {
    window_ = std::make_unique<Window>();
    WindowOptions options;
    options.secondary = secondary;
    ASSERT_TRUE(window_->Create(u"Test", width, height, options));
    window_->SetContent(std::move(content));
    window_->ShowAndActivate();
    Pump();
  }
  // Another window, such as a dialog or a second editor window, created and secondary too.
  static std::unique_ptr<Window> CreateOther(float width = 200, float height = 100) {
    auto other = std::make_unique<Window>();
    WindowOptions options;
    options.secondary = true;
    if (!other->Create(u"Other", width, height, options)) return nullptr;
    return other;
  }
  HeadlessWindow& Native() { return *static_cast<HeadlessWindow*>(window_->Native()); }
  RecordingRenderer& Recorder() { return *static_cast<RecordingRenderer*>(window_->GetRenderer()); }
  void Pump() { PumpPendingMessages(1000); }
  void Inject(NativeEvent e) {
    Native().Inject(e);
    Pump();
  }
  void Pointer(uint32_t message, Point pixels, uint64_t timeMs = 0) {
    NativeEvent e;
    e.message = message;
    e.pixels = pixels;
    e.timeMs = timeMs;
    Inject(e);
  }
  void Key(uint32_t message, int32_t key, KeyMod mods = 0, bool repeat = false) {
    NativeEvent e;
    e.message = message;
    e.key = key;
    e.modifiers = mods;
    e.repeat = repeat;
    Inject(e);
  }

  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<Window> window_;

 private:
  std::optional<platform::testing::ScopedEnvironment> testModeEnv_;
};

// A box of fixed size that records what reaches it.
class Probe : public Element {
 public:
  explicit Probe(std::u16string id = u"") { SetAutomationId(std::move(id)); }
  bool OnPointerDown(PointerEvent& e) override {
    log.push_back("down" + std::to_string(e.button));
    return takesPress;
  }
  bool OnPointerUp(PointerEvent&) override {
    log.push_back("up");
    return takesPress;
  }
  bool OnPointerEnter(PointerEvent&) override {
    log.push_back("enter");
    return false;
  }
  bool OnPointerLeave(PointerEvent&) override {
    log.push_back("leave");
    return false;
  }
  bool OnDoubleClick(PointerEvent& e) override {
    log.push_back("dbl" + std::to_string(e.clickCount));
    return false;
  }
  bool OnPointerWheel(PointerEvent& e) override {
    lastWheel = e;
    log.push_back("wheel");
    return true;
  }
  bool OnKeyDown(KeyEvent& e) override {
    log.push_back("key" + std::to_string(e.key));
    return takesKeys;
  }
  bool OnChar(KeyEvent& e) override {
    log.push_back("char" + std::to_string(e.character));
    return takesKeys;
  }
  bool OnContextMenu(Point) override {
    log.push_back("menu");
    return true;
  }
  bool OnPointerCaptureLost() override {
    log.push_back("lost");
    return true;
  }
  bool AcceptsTextInput() const override { return textInput; }
  std::vector<std::string> log;
  PointerEvent lastWheel;
  bool takesPress = true;
  bool takesKeys = false;
  bool textInput = false;
};

// A text editor as input methods see it: it logs what they do to it.
class Editor : public Probe, public TextInputClient {
 public:
  Editor() { focusable = true; }
  void SetComposition(std::u16string_view text, int32_t caret, int32_t, int32_t, int32_t) override {
    composing = !text.empty();
    log.push_back("set:" + platform::NarrowText(text) + "@" + std::to_string(caret));
  }
  void CommitText(std::u16string_view text) override {
    composing = false;
    log.push_back("commit:" + platform::NarrowText(text));
  }
  void CancelComposition() override {
    composing = false;
    log.push_back("cancel");
  }
  bool HasComposition() const override { return composing; }
  Rect CaretRect() const override { return caret; }
  bool composing = false;
  Rect caret{10, 20, 2, 16};
};

}  // namespace crl::ui::testing
