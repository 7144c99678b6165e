#include "ui/window/x11_backend.h"

#include <gtest/gtest.h>
#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imdkit.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/identity/app_identity.h"
#include "platform/testing/test_sync.h"
#include "ui/icons/cursor_bitmap.h"
#include "ui/render/cursor_kind.h"
#include "ui/testing/xvfb_server.h"
#include "ui/theme/theme_presets.h"
#include "ui/window/message_pump.h"
#include "ui/window/tests/headless_fixture.h"
#include "ui/window/tests/xsettings_builder.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

using crl::platform::test_sync::Eventually;

using testing::Probe;

// A probe that also logs moves and characters with their modifiers, and ends the loop once it
// has seen what the test waits for.
class Recorder : public Probe {
 public:
  bool OnPointerMove(PointerEvent&) override {
    if (pressed) log.push_back("move");
    return false;
  }
  bool OnPointerDown(PointerEvent& e) override {
    pressed = true;
    return Probe::OnPointerDown(e);
  }
  bool OnPointerUp(PointerEvent& e) override {
    pressed = false;
    const bool r = Probe::OnPointerUp(e);
    Check();
    return r;
  }
  bool OnKeyDown(KeyEvent& e) override {
    log.push_back("key" + std::to_string(e.key) + "/" + std::to_string(e.modifiers));
    return false;
  }
  bool OnChar(KeyEvent& e) override {
    log.push_back("char" + std::to_string(e.character) + "/" + std::to_string(e.modifiers));
    Check();
    return true;
  }
  bool OnPointerWheel(PointerEvent& e) override {
    Probe::OnPointerWheel(e);
    Check();
    return true;
  }
  void Check() {
    if (done && done()) PostQuit(0);
  }
  bool pressed = false;
  std::function<bool()> done;
};

bool Has(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// Fake input through XTest on a connection of the test's own.
class FakeInput {
 public:
  explicit FakeInput(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~FakeInput() { xcb_disconnect(c_); }
  void Key(uint8_t keycode, bool down) { Send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, 0, 0); }
  void Button(uint8_t button, bool down) {
    Send(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, 0, 0);
  }
  void Move(int16_t x, int16_t y) { Send(XCB_MOTION_NOTIFY, 0, x, y); }
  xcb_connection_t* Connection() { return c_; }

 private:
  void Send(uint8_t type, uint8_t detail, int16_t x, int16_t y) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                        x, y, 0);
    xcb_flush(c_);
  }
  xcb_connection_t* c_;
  xcb_window_t root_;
};

class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Started()) GTEST_SKIP() << "Xvfb could not be started";
  }
  void TearDown() override {
    window_.reset();
    SetCurrentBackend(nullptr);
  }
  // Connects after any layout change, so the backend reads the layout the test chose.
  void Connect() {
    auto backend = X11Backend::Connect(server_.Display().c_str());
    ASSERT_TRUE(backend);
    backend_ = backend.get();
    SetCurrentBackend(std::move(backend));
  }
  void OpenAt(std::shared_ptr<Element> content, int32_t x, int32_t y, int32_t w, int32_t h) {
    window_ = std::make_unique<Window>();
    WindowOptions options;
    options.secondary = true;
    ASSERT_TRUE(window_->Create(u"Test", static_cast<float>(w), static_cast<float>(h), options));
    window_->SetContent(std::move(content));
    window_->SetPlacement({x, y, w, h, false});
    window_->ShowAndActivate();
  }
  // Runs the loop until the content quits it, or fails at the deadline.
  bool RunUntilQuit() {
    bool timedOut = false;
    const uint64_t timer = StartTimer(std::chrono::seconds(8), [&] {
      timedOut = true;
      PostQuit(1);
    });
    RunMessageLoop();
    CancelTimer(timer);
    return !timedOut;
  }
  // Runs the loop for `ms`, delivering whatever the server sends meanwhile.
  void Settle(int ms) {
    StartTimer(std::chrono::milliseconds(ms), [] { PostQuit(0); });
    RunMessageLoop();
  }
  // Runs the loop until `done` holds, or fails at a deadline far beyond any loaded machine's
  // delay.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + platform::test_sync::kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Settle(2);
    }
    return true;
  }
  // The server has mapped the window and the backend has taken in its focus, so the pointer and
  // the keyboard reach it.
  bool Shown() { return PumpUntil([&] { return window_->IsForeground(); }); }
  // Delivers all the server sent us for what `other` has asked of it so far, and for what the
  // backend asked in turn while handling that: after it, nothing more is on its way.
  void Drain(xcb_connection_t* other) {
    RoundTrip(other);
    for (int i = 0; i < 2; ++i) {
      RoundTrip(backend_->Connection());
      PumpPendingMessages(1 << 16);
    }
  }
  static void RoundTrip(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

  testing::XvfbServer server_;
  X11Backend* backend_ = nullptr;
  std::unique_ptr<Window> window_;
};

TEST_F(X11WindowTest, AWindowOpensAtItsPlacementAndItsPicturesCanBeTaken) {
  Connect();
  OpenAt(std::make_shared<Element>(), 100, 80, 300, 200);
  ASSERT_TRUE(Shown());
  FakeInput probe(server_.Display());
  xcb_connection_t* c = probe.Connection();
  const uint32_t id = window_->Native()->Id();
  // Until its first frame arrives the server shows no picture of ours.
  auto centre = [&] {
    std::array<uint8_t, 3> bgr{};
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 150, 100, 1, 1, ~0u), nullptr);
    if (image && xcb_get_image_data_length(image) >= 4) {
      std::copy_n(xcb_get_image_data(image), 3, bgr.begin());
    }
    std::free(image);
    return bgr;
  };
  EXPECT_TRUE(PumpUntil([&] { return centre() == std::array<uint8_t, 3>{0x13, 0x10, 0x0E}; }));
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->width, 300);
  EXPECT_EQ(g->height, 200);
  std::free(g);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->dst_x, 100);
  EXPECT_EQ(t->dst_y, 80);
  std::free(t);
  // A screenshot of the window shows its background.
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, 300, 200, ~0u), nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_GE(xcb_get_image_data_length(image), 300 * 200 * 4);
  const uint8_t* px = xcb_get_image_data(image) + (100 * 300 + 150) * 4;
  EXPECT_EQ(px[0], 0x13);  // blue
  EXPECT_EQ(px[1], 0x10);  // green
  EXPECT_EQ(px[2], 0x0E);  // red
  std::free(image);
}

// Waits for a condition another thread or program makes true, up to a deadline.
std::string ReadProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                            nullptr);
  if (!atom) return {};
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
  std::free(atom);
  std::string out;
  if (r) {
    const int bytes = xcb_get_property_value_length(r);
    out.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(bytes));
    std::free(r);
  }
  return out;
}

// Desktops group windows by the program's identity, and a theme that paints its own caption
// asks the window manager to leave its frame off.
TEST_F(X11WindowTest, WindowsCarryTheProgramsClassAndLoseTheirFrameUnderAPaintedCaption) {
  const AppIdentity saved = CurrentAppIdentity();
  AppIdentity identity = saved;
  identity.windowClass = u"RHV.Window";
  identity.automationId = "rhv";
  SetAppIdentity(identity);
  Connect();
  OpenAt(std::make_shared<Element>(), 10, 10, 200, 100);
  FakeInput probe(server_.Display());
  const uint32_t id = window_->Native()->Id();
  EXPECT_EQ(ReadProperty(probe.Connection(), id, "WM_CLASS"), std::string("rhv\0RHV.Window\0", 15));
  SetAppIdentity(saved);

  auto decorations = [&] {
    const std::string hints = ReadProperty(probe.Connection(), id, "_MOTIF_WM_HINTS");
    uint32_t words[5] = {};
    if (hints.size() != sizeof words) return -1;
    std::memcpy(words, hints.data(), sizeof words);
    return (words[0] & 2) ? static_cast<int>(words[2]) : -1;
  };
  EXPECT_EQ(decorations(), 1);
  // The window's own connection changes the hints; the server may answer the probe's reads
  // before it has carried that change out.
  ASSERT_TRUE(SetTheme("win31"));
  EXPECT_TRUE(Eventually([&] { return decorations() == 0; }));
  ASSERT_TRUE(SetTheme("default"));
  EXPECT_TRUE(Eventually([&] { return decorations() == 1; }));
}

TEST_F(X11WindowTest, KeysOfAGermanLayoutKeepTheirLettersAndAltGrIsNotCtrlAlt) {
  ASSERT_TRUE(server_.Run({"setxkbmap", "-layout", "de"})) << "setxkbmap failed";
  Connect();
  auto root = std::make_shared<Recorder>();
  root->focusable = true;
  root->done = [&] { return Has(root->log, "char64/0"); };
  OpenAt(root, 0, 0, 200, 100);
  ASSERT_TRUE(Shown());
  root->Focus();
  FakeInput input(server_.Display());
  std::thread typist([&] {
    input.Key(29, true);  // the key in the US "Y" position types "z" on a German layout
    input.Key(29, false);
    input.Key(108, true);  // AltGr
    input.Key(24, true);   // Q
    input.Key(24, false);
    input.Key(108, false);
  });
  EXPECT_TRUE(RunUntilQuit());
  typist.join();
  EXPECT_TRUE(Has(root->log, "key90/0")) << ::testing::PrintToString(root->log);
  EXPECT_TRUE(Has(root->log, "char122/0"));
  EXPECT_TRUE(Has(root->log, "char64/0"));  // '@' without Ctrl or Alt
}

TEST_F(X11WindowTest, DeadKeysComposeWithTheNextKeyWithoutAnInputMethod) {
  ASSERT_TRUE(server_.Run({"setxkbmap", "-layout", "de"})) << "setxkbmap failed";
  Connect();
  auto root = std::make_shared<Recorder>();
  root->focusable = true;
  root->done = [&] { return Has(root->log, "char120/0"); };
  OpenAt(root, 0, 0, 200, 100);
  ASSERT_TRUE(Shown());
  root->Focus();
  FakeInput input(server_.Display());
  std::thread typist([&] {
    // Each pair: a dead key of the German layout and the key after it.
    for (const uint8_t key : {21, 26,  // dead acute, e: "é"
                              49, 65,  // dead circumflex, space: "^"
                              21, 24,  // dead acute, q: no such letter, nothing is typed
                              53}) {   // x: plain typing again
      input.Key(key, true);
      input.Key(key, false);
    }
  });
  EXPECT_TRUE(RunUntilQuit());
  typist.join();
  std::vector<std::string> chars;
  for (const std::string& entry : root->log) {
    if (entry.rfind("char", 0) == 0) chars.push_back(entry);
  }
  EXPECT_EQ(chars, (std::vector<std::string>{"char233/0", "char94/0", "char120/0"}));
  EXPECT_TRUE(Has(root->log, "key187/0")) << "the dead key itself still arrives as a key";
}

// A small input method of the test's own on the library's server side, found through
// XMODIFIERS: "a" starts a composition, "b" replaces it and commits it, and any other key is
// given back to the window.
class TestInputMethod {
 public:
  explicit TestInputMethod(const std::string& display)
      : c_(xcb_connect(display.c_str(), nullptr)) {
    xcb_compound_text_init();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_window_t window = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    static uint32_t styleList[] = {XCB_IM_PreeditCallbacks | XCB_IM_StatusNothing,
                                   XCB_IM_PreeditNothing | XCB_IM_StatusNothing};
    static char compound[] = "COMPOUND_TEXT";
    static xcb_im_encoding_t encodingList[] = {compound};
    const xcb_im_styles_t styles{2, styleList};
    const xcb_im_encodings_t encodings{1, encodingList};
    im_ = xcb_im_create(c_, 0, window, "rhvtest", XCB_IM_ALL_LOCALES, &styles, nullptr, nullptr,
                        &encodings, XCB_EVENT_MASK_KEY_PRESS, &TestInputMethod::Callback, this);
    opened_ = im_ && xcb_im_open_im(im_);
    xcb_flush(c_);
    thread_ = std::thread([this] { Run(); });
  }
  ~TestInputMethod() {
    stop_ = true;
    thread_.join();
    if (im_) {
      xcb_im_close_im(im_);
      xcb_im_destroy(im_);
    }
    xcb_disconnect(c_);
  }
  bool Opened() const { return opened_; }
  int ContextsMade() const { return contextsMade_.load(); }
  xcb_connection_t* Connection() const { return c_; }

 private:
  static void Callback(xcb_im_t* im, xcb_im_client_t*, xcb_im_input_context_t* ic,
                       const xcb_im_packet_header_fr_t* hdr, void*, void* arg, void* self) {
    if (hdr->major_opcode == XCB_XIM_CREATE_IC) ++static_cast<TestInputMethod*>(self)->contextsMade_;
    if (hdr->major_opcode != XCB_XIM_FORWARD_EVENT) return;
    auto* key = static_cast<xcb_key_press_event_t*>(arg);
    if ((key->response_type & 0x7F) != XCB_KEY_PRESS) return;
    if (key->detail == 38) {  // a
      xcb_im_preedit_start_callback(im, ic);
      Draw(im, ic, 0, 0, "\xE3\x81\x8B", 1);  // か
    } else if (key->detail == 56) {  // b
      Draw(im, ic, 0, 1, "\xE6\xBC\xA2\xE5\xAD\x97", 2);  // 漢字
      size_t length = 0;
      char* text = xcb_utf8_to_compound_text("\xE6\xBC\xA2\xE5\xAD\x97", 6, &length);
      xcb_im_commit_string(im, ic, XCB_XIM_LOOKUP_CHARS, text, static_cast<uint32_t>(length), 0);
      std::free(text);
      xcb_im_preedit_done_callback(im, ic);
    } else {
      xcb_im_forward_event(im, ic, key);
    }
  }
  static void Draw(xcb_im_t* im, xcb_im_input_context_t* ic, uint32_t first, uint32_t length,
                   const char* utf8, uint32_t caret) {
    size_t bytes = 0;
    char* text = xcb_utf8_to_compound_text(utf8, std::strlen(utf8), &bytes);
    xcb_im_preedit_draw_fr_t frame{};
    frame.caret = caret;
    frame.chg_first = first;
    frame.chg_length = length;
    frame.length_of_preedit_string = static_cast<uint16_t>(bytes);
    frame.preedit_string = reinterpret_cast<uint8_t*>(text);
    uint32_t feedback[2] = {0, 0};
    frame.feedback_array.size = 2;
    frame.feedback_array.items = feedback;
    xcb_im_preedit_draw_callback(im, ic, &frame);
    std::free(text);
  }
  void Run() {
    while (!stop_) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      xcb_im_filter_event(im_, e);
      std::free(e);
      xcb_flush(c_);
    }
  }

  xcb_connection_t* c_;
  xcb_im_t* im_ = nullptr;
  bool opened_ = false;
  std::atomic<int> contextsMade_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(X11WindowTest, AnInputMethodComposesAndCommitsIntoTheFocusedEditor) {
  TestInputMethod method(server_.Display());
  ASSERT_TRUE(method.Opened());
  platform::testing::ScopedEnvironment modifiers("XMODIFIERS", "@im=rhvtest");
  Connect();
  auto editor = std::make_shared<testing::Editor>();
  OpenAt(editor, 50, 50, 200, 100);
  ASSERT_TRUE(Shown());
  ASSERT_TRUE(editor->Focus());
  // The window takes its input context once the input method has answered: the method has
  // made it, and its answer has reached the window.
  ASSERT_TRUE(PumpUntil([&] { return method.ContextsMade() > 0; }));
  Drain(method.Connection());
  FakeInput input(server_.Display());
  input.Move(100, 100);
  for (const uint8_t key : {38, 56, 53}) {  // a, b, x
    input.Key(key, true);
    input.Key(key, false);
  }
  EXPECT_TRUE(PumpUntil([&] { return Has(editor->log, "char120"); }));
  // The composition, then the committed text; the key it gave back is typed as usual.
  std::vector<std::string> text;
  for (const std::string& entry : editor->log) {
    if (entry.rfind("set:", 0) == 0 || entry.rfind("commit:", 0) == 0 || entry == "cancel" ||
        entry.rfind("char", 0) == 0) {
      text.push_back(entry);
    }
  }
  EXPECT_EQ(text, (std::vector<std::string>{"set:\xE3\x81\x8B@1", "set:\xE6\xBC\xA2\xE5\xAD\x97@2",
                                            "commit:\xE6\xBC\xA2\xE5\xAD\x97", "char120"}));
}

TEST_F(X11WindowTest, WheelAndDragReachTheElementUnderThePointer) {
  Connect();
  auto root = std::make_shared<Recorder>();
  int wheels = 0;
  root->done = [&] { return wheels >= 1 && Has(root->log, "up"); };
  OpenAt(root, 50, 50, 200, 100);
  ASSERT_TRUE(Shown());
  FakeInput input(server_.Display());
  auto original = root->done;
  root->done = [&, original] {
    wheels = static_cast<int>(std::count(root->log.begin(), root->log.end(), "wheel"));
    return original();
  };
  std::thread mover([&] {
    input.Move(100, 100);
    input.Button(4, true);
    input.Button(4, false);
    input.Button(1, true);
    input.Move(120, 110);
    input.Move(140, 120);
    input.Button(1, false);
  });
  EXPECT_TRUE(RunUntilQuit());
  mover.join();
  EXPECT_FLOAT_EQ(root->lastWheel.wheelDelta[0], 1);
  EXPECT_TRUE(Has(root->log, "down1"));
  EXPECT_TRUE(Has(root->log, "move"));
  EXPECT_TRUE(Has(root->log, "up"));
}

// Logs each wheel event as its axis and notches.
class WheelLog : public Element {
 public:
  bool OnPointerWheel(PointerEvent& e) override {
    const bool vertical = e.wheelDelta[0] != 0;
    log.push_back(std::string(vertical ? "v" : "h") +
                  std::to_string(static_cast<int>(vertical ? e.wheelDelta[0] : e.wheelDelta[1])));
    if (log.size() >= 5) PostQuit(0);
    return true;
  }
  std::vector<std::string> log;
};

TEST_F(X11WindowTest, EachWheelClickArrivesOnceOnItsAxis) {
  Connect();
  auto root = std::make_shared<WheelLog>();
  OpenAt(root, 50, 50, 200, 100);
  ASSERT_TRUE(Shown());
  FakeInput input(server_.Display());
  std::thread wheel([&] {
    input.Move(100, 100);
    for (const uint8_t button : {4, 5, 5, 6, 7}) {
      input.Button(button, true);
      input.Button(button, false);
    }
  });
  EXPECT_TRUE(RunUntilQuit());
  wheel.join();
  Drain(input.Connection());  // a click counted twice has arrived by now
  // Up counts positive; the horizontal steps of elements have their sign inverted, so the
  // left button (6) gives +1.
  EXPECT_EQ(root->log, (std::vector<std::string>{"v1", "v-1", "v-1", "h1", "h-1"}));
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

// An XDND message of another program's window `from` to `to`: four words after the sender.
void SendXdnd(xcb_connection_t* c, xcb_window_t to, xcb_window_t from, const char* type,
              std::array<uint32_t, 4> words) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = to;
  ev.type = InternAtom(c, type);
  ev.data.data32[0] = from;
  for (size_t i = 0; i < words.size(); ++i)
    ev.data.data32[i + 1] = words[i];
  xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

// Another program dragging a file onto the window over XDND: it owns XdndSelection, sends
// enter, position and drop, answers the request for text/uri-list and waits for the finish.
void DragFileOver(const std::string& display, xcb_window_t target, int16_t rootX, int16_t rootY,
                  const std::string& uriList, bool* finishedAccepted) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t source = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
  const xcb_atom_t selection = InternAtom(c, "XdndSelection");
  xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);
  auto send = [&](const char* type, uint32_t d1, uint32_t d2, uint32_t d3) {
    SendXdnd(c, target, source, type, {d1, d2, d3, 0});
  };
  send("XdndEnter", 5u << 24, InternAtom(c, "text/uri-list"), 0);
  send("XdndPosition", 0, (static_cast<uint32_t>(rootX) << 16) | static_cast<uint16_t>(rootY), 0);
  bool dropped = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (std::chrono::steady_clock::now() < until) {
    xcb_generic_event_t* e = xcb_poll_for_event(c);
    if (!e) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    const uint8_t type = e->response_type & 0x7F;
    if (type == XCB_SELECTION_REQUEST) {
      auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, r->target, 8,
                          static_cast<uint32_t>(uriList.size()), uriList.data());
      xcb_selection_notify_event_t n{};
      n.response_type = XCB_SELECTION_NOTIFY;
      n.requestor = r->requestor;
      n.selection = r->selection;
      n.target = r->target;
      n.property = r->property;
      n.time = r->time;
      xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
      xcb_flush(c);
    } else if (type == XCB_CLIENT_MESSAGE) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
      if (m->type == InternAtom(c, "XdndStatus") && !dropped && (m->data.data32[1] & 1)) {
        dropped = true;
        send("XdndDrop", 0, XCB_CURRENT_TIME, 0);
      } else if (m->type == InternAtom(c, "XdndFinished")) {
        *finishedAccepted = (m->data.data32[1] & 1) != 0;
        std::free(e);
        break;
      }
    }
    std::free(e);
  }
  xcb_disconnect(c);
}

TEST_F(X11WindowTest, AFileDraggedInOverXdndArrivesAtTheDropHandler) {
  Connect();
  OpenAt(std::make_shared<Element>(), 40, 30, 300, 200);
  ASSERT_TRUE(Shown());
  std::vector<std::filesystem::path> dropped;
  Point where;
  window_->onFileDrop = [&](const std::vector<std::filesystem::path>& paths, Point p) {
    dropped = paths;
    where = p;
    PostQuit(0);
  };
  bool accepted = false;
  std::thread source(DragFileOver, server_.Display(), window_->Native()->Id(), 140, 80,
                     std::string("file:///tmp/clip%20one.mov\r\n#comment\r\nhttp://x/y\r\n"), &accepted);
  EXPECT_TRUE(RunUntilQuit());
  source.join();
  EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/tmp/clip one.mov"}));
  EXPECT_EQ(where, (Point{100, 50}));
  EXPECT_TRUE(accepted);
}

xcb_window_t SelectionOwner(xcb_connection_t* c, const char* selection) {
  xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(
      c, xcb_get_selection_owner(c, InternAtom(c, selection)), nullptr);
  const xcb_window_t owner = r ? r->owner : XCB_NONE;
  std::free(r);
  return owner;
}

// Another program's window that takes files over XDND: every position is answered with a
// copy (or a refusal), and a drop asks for text/uri-list and finishes with it. A silent one
// never answers a position, and one that hangs takes the drop but never finishes it.
class DropTargetProgram {
 public:
  enum class Answer { kCopy, kRefuse, kSilent, kHangsAfterDrop };
  DropTargetProgram(const std::string& display, int16_t x, int16_t y, Answer answer)
      : c_(xcb_connect(display.c_str(), nullptr)),
        answer_(answer),
        accepts_(answer == Answer::kCopy || answer == Answer::kHangsAfterDrop) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, x, y, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    const uint32_t version = 5;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, InternAtom(c_, "XdndAware"),
                        XCB_ATOM_ATOM, 32, 1, &version);
    xcb_map_window(c_, window_);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    thread_ = std::thread([this] { Run(); });
  }
  ~DropTargetProgram() {
    stop_ = true;
    thread_.join();
    xcb_disconnect(c_);
  }
  std::atomic<bool> sawPosition{false};
  std::atomic<bool> sawLeave{false};
  std::atomic<bool> sawDrop{false};
  std::atomic<bool> finished{false};
  std::string UriList() {
    std::lock_guard lock(mutex_);
    return uriList_;
  }

 private:
  // Returns once the server has taken the message, so that it reaches the source before any
  // input the test makes after seeing its effect.
  void Send(xcb_window_t to, const char* type, uint32_t d1, uint32_t d2, uint32_t d4) {
    SendXdnd(c_, to, window_, type, {d1, d2, 0, d4});
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  void Run() {
    const xcb_atom_t copy = InternAtom(c_, "XdndActionCopy");
    xcb_window_t source = XCB_NONE;
    while (!stop_ && !finished) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      const uint8_t type = e->response_type & 0x7F;
      if (type == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->type == InternAtom(c_, "XdndEnter")) {
          source = m->data.data32[0];
        } else if (m->type == InternAtom(c_, "XdndPosition")) {
          if (answer_ != Answer::kSilent) {
            Send(source, "XdndStatus", accepts_ ? 1 : 0, 0, accepts_ ? copy : 0);
          }
          sawPosition = true;
        } else if (m->type == InternAtom(c_, "XdndLeave")) {
          // Only the source that entered counts: a window made after an earlier test's window
          // may carry its id, and with it a message sent to that one.
          if (m->data.data32[0] == source) sawLeave = true;
        } else if (m->type == InternAtom(c_, "XdndDrop")) {
          sawDrop = true;
          if (answer_ != Answer::kHangsAfterDrop) {
            xcb_convert_selection(c_, window_, InternAtom(c_, "XdndSelection"),
                                  InternAtom(c_, "text/uri-list"), InternAtom(c_, "TEST_DROP"),
                                  m->data.data32[2]);
            xcb_flush(c_);
          }
        }
      } else if (type == XCB_SELECTION_NOTIFY) {
        auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, window_, n->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr);
        {
          std::lock_guard lock(mutex_);
          if (r) {
            uriList_.assign(static_cast<const char*>(xcb_get_property_value(r)),
                            static_cast<size_t>(xcb_get_property_value_length(r)));
          }
        }
        std::free(r);
        finished = true;  // before the source hears of it and the test looks
        Send(source, "XdndFinished", 1, copy, 0);
      }
      std::free(e);
    }
  }

  xcb_connection_t* c_;
  xcb_window_t window_ = XCB_NONE;
  Answer answer_;
  bool accepts_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string uriList_;
  std::thread thread_;
};

bool Viewable(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

// Presses the left button over our window so a drag can start from it, and waits until the
// server has seen the press.
void PressAt(FakeInput& input, int16_t x, int16_t y) {
  input.Move(x, y);
  input.Button(1, true);
  std::free(xcb_get_input_focus_reply(input.Connection(), xcb_get_input_focus(input.Connection()),
                                      nullptr));
}

TEST_F(X11WindowTest, FilesDraggedOutReachAnotherProgramAsAUriListAndACopy) {
  for (const bool accepts : {true, false}) {
    SCOPED_TRACE(accepts ? "target takes copies" : "target refuses");
    Connect();
    OpenAt(std::make_shared<Element>(), 40, 30, 200, 150);
    ASSERT_TRUE(Shown());
    DropTargetProgram target(server_.Display(), 400, 300,
                             accepts ? DropTargetProgram::Answer::kCopy
                                     : DropTargetProgram::Answer::kRefuse);
    FakeInput input(server_.Display());
    PressAt(input, 100, 100);
    const uint32_t source = window_->Native()->Id();
    std::atomic<bool> sawOwner{false}, sawPosition{false};
    std::thread mover([&] {
      sawOwner =
          Eventually([&] { return SelectionOwner(input.Connection(), "XdndSelection") == source; });
      input.Move(500, 380);
      sawPosition = Eventually([&] { return target.sawPosition.load(); });
      input.Button(1, false);
    });
    const bool copied = window_->BeginFileDrag({"/tmp/clip one.mov", "/tmp/b.wav"});
    mover.join();
    EXPECT_TRUE(sawOwner);
    EXPECT_TRUE(sawPosition);
    EXPECT_EQ(copied, accepts);
    if (accepts) {
      EXPECT_TRUE(target.finished);
      EXPECT_EQ(target.UriList(), "file:///tmp/clip%20one.mov\r\nfile:///tmp/b.wav\r\n");
    } else {
      EXPECT_FALSE(target.finished);  // a refused drag is left, never dropped
    }
    // The selection and the pointer are given back.
    EXPECT_EQ(SelectionOwner(input.Connection(), "XdndSelection"), XCB_NONE);
    window_.reset();
    SetCurrentBackend(nullptr);
  }
}

// A target that stops answering lets the drag go: the answer to the last position is awaited
// 3 s after the release (then the target is left), the finish 5 s after the drop. Time passes
// only through the drag's clock, a quarter second at each reading once the target has done all
// it will do (until then the clock stands still, so its answers always arrive in time). The
// target can see the drop before the drag reads its clock to time the finish, so the first
// reading after the target is done may be the one that sets the deadline: time moves from the
// reading after it on.
TEST_F(X11WindowTest, ASilentDropTargetIsGivenUpAtItsDeadline) {
  using Answer = DropTargetProgram::Answer;
  struct Row {
    Answer answer;
    std::chrono::milliseconds deadline;
    bool left, dropped;
  };
  const Row rows[] = {
      {Answer::kSilent, std::chrono::seconds(3), true, false},
      {Answer::kHangsAfterDrop, std::chrono::seconds(5), false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.deadline.count());
    Connect();
    std::vector<std::chrono::steady_clock::time_point> readings;
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::atomic<bool> timeRuns{false};
    bool readSinceTimeRuns = false;
    int64_t steps = 0;
    backend_->SetDragClock([&] {
      if (timeRuns) {
        if (readSinceTimeRuns) ++steps;
        readSinceTimeRuns = true;
      }
      readings.push_back(start + std::chrono::milliseconds(250) * steps);
      return readings.back();
    });
    auto content = std::make_shared<Recorder>();
    OpenAt(content, 40, 30, 200, 150);
    ASSERT_TRUE(Shown());
    DropTargetProgram target(server_.Display(), 400, 300, row.answer);
    FakeInput input(server_.Display());
    PressAt(input, 100, 100);
    // The press, and the move before it, are taken before the drag begins: left unread, they
    // would reach the drag after its first look at the pointer and take it off the target
    // (with a leave) whenever the mover had already brought it there.
    ASSERT_TRUE(PumpUntil([&] { return content->pressed; }));
    const uint32_t source = window_->Native()->Id();
    std::thread mover([&] {
      Eventually([&] { return SelectionOwner(input.Connection(), "XdndSelection") == source; });
      input.Move(500, 380);
      Eventually([&] { return target.sawPosition.load(); });
      input.Button(1, false);
      Eventually([&] { return row.answer == Answer::kSilent || target.sawDrop; });
      timeRuns = true;
    });
    const bool copied = window_->BeginFileDrag({"/tmp/clip.mov"});
    mover.join();
    EXPECT_FALSE(copied);
    // The first reading sets the deadline; the last one is the first at or past it.
    ASSERT_GE(readings.size(), 2u);
    EXPECT_EQ(readings.back() - readings.front(), row.deadline);
    EXPECT_TRUE(Eventually([&] { return target.sawLeave.load() == row.left; }));
    EXPECT_EQ(target.sawDrop.load(), row.dropped);
    EXPECT_FALSE(target.finished);
    EXPECT_EQ(SelectionOwner(input.Connection(), "XdndSelection"), XCB_NONE);
    window_.reset();
    SetCurrentBackend(nullptr);
  }
}

// Begins a drag of files when pressed.
class FileDragStarter : public Element {
 public:
  bool OnPointerDown(PointerEvent&) override {
    return BeginDrag(DragPayload{"media", nullptr, {"/tmp/take.mov"}, false}, {});
  }
};

TEST_F(X11WindowTest, AnInWindowDragThatLeavesBecomesAFileDragOntoAnotherWindow) {
  Connect();
  OpenAt(std::make_shared<FileDragStarter>(), 40, 30, 200, 150);
  std::vector<std::filesystem::path> ownDrop;
  window_->onFileDrop = [&](const std::vector<std::filesystem::path>& p, Point) { ownDrop = p; };
  Window other;
  WindowOptions options;
  options.secondary = true;
  ASSERT_TRUE(other.Create(u"Other", 200, 150, options));
  other.SetContent(std::make_shared<Element>());
  other.SetPlacement({400, 30, 200, 150, false});
  other.ShowNoActivate();
  std::atomic<bool> hovered{false};
  std::vector<std::filesystem::path> otherDrop;
  other.onFileDragFeedback = [&](const std::vector<std::filesystem::path>& p, Point) -> DropEffect {
    if (!p.empty()) hovered = true;
    return 1;
  };
  other.onFileDrop = [&](const std::vector<std::filesystem::path>& p, Point) {
    otherDrop = p;
    PostQuit(0);
  };
  FakeInput input(server_.Display());
  // The pointer's way leads over both windows: each must be on the screen.
  ASSERT_TRUE(PumpUntil([&] {
    return window_->IsForeground() && Viewable(input.Connection(), other.Native()->Id());
  }));
  std::atomic<bool> sawHover{false};
  std::thread mover([&] {
    input.Move(100, 100);
    input.Button(1, true);
    input.Move(120, 100);
    input.Move(500, 100);
    sawHover = Eventually([&] { return hovered.load(); });
    input.Button(1, false);
  });
  EXPECT_TRUE(RunUntilQuit());
  mover.join();
  EXPECT_TRUE(sawHover);
  EXPECT_EQ(otherDrop, (std::vector<std::filesystem::path>{"/tmp/take.mov"}));
  EXPECT_TRUE(ownDrop.empty());
  EXPECT_FALSE(window_->Drag().IsActive());
}

TEST_F(X11WindowTest, ALabelWindowLetsThePointerThroughAndAsksForItsOpacity) {
  Connect();
  Window label;
  WindowOptions options;
  options.popup = true;
  options.secondary = true;
  ASSERT_TRUE(label.Create(u"", 160, 36, options));
  xcb_connection_t* c = backend_->Connection();
  const uint32_t id = label.Native()->Id();
  auto inputRectangles = [&] {
    xcb_shape_get_rectangles_reply_t* r = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_INPUT), nullptr);
    const int n = r ? r->rectangles_len : -1;
    std::free(r);
    return n;
  };
  auto opacity = [&]() -> int64_t {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, id, InternAtom(c, "_NET_WM_WINDOW_OPACITY"),
                                                XCB_ATOM_CARDINAL, 0, 1),
                               nullptr);
    int64_t value = -1;
    if (r && xcb_get_property_value_length(r) == 4)
      value = *static_cast<uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return value;
  };
  EXPECT_EQ(inputRectangles(), 1);
  label.SetClickThrough(true);
  EXPECT_EQ(inputRectangles(), 0);
  label.SetClickThrough(false);
  EXPECT_EQ(inputRectangles(), 1);
  EXPECT_EQ(opacity(), -1);
  label.SetOpacity(0.5f);
  EXPECT_EQ(opacity(), 0x80000000);
  label.SetOpacity(1);
  EXPECT_EQ(opacity(), -1);
}

// An element that asks for whichever cursor the test sets.
class CursorArea : public Probe {
 public:
  int32_t GetCursor(Point, KeyMod) override { return kind; }
  int32_t kind = kCursorArrow;
};

// The cursor the server shows at the pointer, as XFixes reports it.
struct ShownCursor {
  int32_t width = 0, height = 0, hotspotX = 0, hotspotY = 0;
  uint32_t serial = 0;
  std::vector<uint32_t> pixels;
};

std::optional<ShownCursor> ReadShownCursor(xcb_connection_t* c) {
  xcb_xfixes_get_cursor_image_reply_t* r =
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
  if (!r) return std::nullopt;
  ShownCursor shown{r->width, r->height, r->xhot, r->yhot, r->cursor_serial, {}};
  const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(r);
  shown.pixels.assign(pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(r));
  std::free(r);
  return shown;
}

TEST_F(X11WindowTest, EditingCursorsShowTheProgramsPictureAndOthersTheDesktops) {
  Connect();
  auto area = std::make_shared<CursorArea>();
  area->kind = kCursorNotAllowed;
  OpenAt(area, 40, 40, 200, 150);
  FakeInput input(server_.Display());
  xcb_connection_t* c = input.Connection();
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  ASSERT_TRUE(Shown());
  const std::optional<ShownCursor> before = ReadShownCursor(c);
  ASSERT_TRUE(before);
  // Each step moves the pointer within the window, so the window asks its element again, and
  // waits until the server shows another cursor.
  uint32_t lastSerial = before->serial;
  int16_t x = 100;
  auto showAfterMove = [&](int32_t kind) -> std::optional<ShownCursor> {
    area->kind = kind;
    input.Move(x, 100);
    x = static_cast<int16_t>(x == 100 ? 101 : 100);
    std::optional<ShownCursor> shown;
    if (!PumpUntil([&] {
          shown = ReadShownCursor(c);
          return shown && shown->serial != lastSerial;
        })) {
      return std::nullopt;
    }
    lastSerial = shown->serial;
    return shown;
  };

  const CursorBitmap expected = RenderCursorBitmap(kCursorNotAllowed, 1);
  ASSERT_EQ(expected.width, 32);
  const std::optional<ShownCursor> own = showAfterMove(kCursorNotAllowed);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->width, 32);
  EXPECT_EQ(own->height, 32);
  EXPECT_EQ(own->hotspotX, 16);
  EXPECT_EQ(own->hotspotY, 16);
  EXPECT_EQ(own->pixels, expected.pixels);  // premultiplied ARGB as drawn, in the right byte order

  const std::optional<ShownCursor> eyedropper = showAfterMove(kCursorEyedropper);
  ASSERT_TRUE(eyedropper);
  EXPECT_NE(eyedropper->serial, own->serial);
  EXPECT_EQ(eyedropper->hotspotX, 4);
  EXPECT_EQ(eyedropper->hotspotY, 28);

  // The desktop's own cursor for a resize, none at all for hidden, and the same picture again
  // from the cache.
  const std::optional<ShownCursor> resize = showAfterMove(kCursorResizeVertical);
  ASSERT_TRUE(resize);
  EXPECT_NE(resize->pixels, expected.pixels);
  const std::optional<ShownCursor> hidden = showAfterMove(kCursorHidden);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->width * hidden->height, 1);
  EXPECT_EQ(hidden->pixels, std::vector<uint32_t>{0});
  const std::optional<ShownCursor> again = showAfterMove(kCursorNotAllowed);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->serial, own->serial);
  EXPECT_EQ(backend_->ErrorCount(), 0u);
}

// A desktop settings manager on a connection of the test's own.
class SettingsManager {
 public:
  explicit SettingsManager(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(c_, window_, InternAtom(c_, "_XSETTINGS_S0"), XCB_CURRENT_TIME);
  }
  ~SettingsManager() { xcb_disconnect(c_); }
  void Publish(const std::string& bytes) {
    const xcb_atom_t atom = InternAtom(c_, "_XSETTINGS_SETTINGS");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom, atom, 8,
                        static_cast<uint32_t>(bytes.size()), bytes.data());
    xcb_aux_sync();
  }

 private:
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_;
  xcb_window_t window_;
};

TEST_F(X11WindowTest, DesktopSettingsGiveTheDoubleClickTimeAndDpiAndTheirChanges) {
  SettingsManager manager(server_.Display());
  manager.Publish(testing::XSettingsBytes({{"Net/DoubleClickTime", 250}, {"Xft/DPI", 144 * 1024}}));
  Connect();
  EXPECT_EQ(backend_->DoubleClickTimeMs(), 250u);
  EXPECT_EQ(backend_->SystemDpi(), 144.0f);
  OpenAt(std::make_shared<Element>(), 0, 0, 200, 100);
  EXPECT_FLOAT_EQ(window_->DpiScale(), 1.5f);
  ASSERT_TRUE(Shown());
  manager.Publish(testing::XSettingsBytes({{"Net/DoubleClickTime", 250}, {"Xft/DPI", 192 * 1024}}, 2));
  EXPECT_TRUE(PumpUntil([&] { return window_->DpiScale() == 2.0f; }));
  EXPECT_FLOAT_EQ(window_->DpiScale(), 2.0f);
}

TEST_F(X11WindowTest, TheLoopSleepsUntilItsDeadline) {
  Connect();
  OpenAt(std::make_shared<Element>(), 0, 0, 100, 100);
  ASSERT_TRUE(Shown());
  const PumpStats before = CurrentPumpStats();
  const auto start = std::chrono::steady_clock::now();
  Settle(120);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
  EXPECT_LT(CurrentPumpStats().wakeups - before.wakeups, 20u);
}

// A press on the painted caption bar moves the window: a window manager that lists
// _NET_WM_MOVERESIZE gets the move (the pointer's root position, "move", the button, a normal
// application) with the pointer let go so it can take it; without one the window follows the
// pointer itself until the release.
TEST_F(X11WindowTest, DraggingThePaintedCaptionMovesTheWindow) {
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "window manager moves it" : "no window manager");
    ASSERT_TRUE(SetTheme("win31"));
    Connect();
    OpenAt(std::make_shared<Element>(), 100, 80, 300, 200);
    ASSERT_TRUE(Shown());
    FakeInput manager(server_.Display());
    xcb_connection_t* c = manager.Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t moveResize = InternAtom(c, "_NET_WM_MOVERESIZE");
    if (managed) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, InternAtom(c, "_NET_SUPPORTED"),
                          XCB_ATOM_ATOM, 32, 1, &moveResize);
      const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
      xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
      // A round trip, so that the server has applied both before the backend asks.
      std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    EXPECT_EQ(backend_->WindowManagerSupports("_NET_WM_MOVERESIZE"), managed);
    auto origin = [&] { return window_->Native()->ClientToScreen({0, 0}); };
    const auto bar =
        static_cast<int16_t>(std::lround(CurrentStyle().titleBarHeight * window_->DpiScale() / 2));

    manager.Move(150, static_cast<int16_t>(80 + bar));
    manager.Button(1, true);
    Drain(c);
    manager.Move(180, static_cast<int16_t>(120 + bar));
    Drain(c);
    if (managed) {
      std::array<uint32_t, 5> words{};
      xcb_window_t subject = XCB_NONE;
      EXPECT_TRUE(Eventually([&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
          auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
          if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == moveResize) {
            subject = m->window;
            std::copy_n(m->data.data32, 5, words.begin());
          }
          std::free(e);
        }
        return subject != XCB_NONE;
      }));
      EXPECT_EQ(subject, window_->Native()->Id());
      EXPECT_EQ(words, (std::array<uint32_t, 5>{150, static_cast<uint32_t>(80 + bar), 8, 1, 1}));
      EXPECT_EQ(words, MoveResizeWords({150.0f, static_cast<float>(80 + bar)}, 1));
      // The pointer is free for the manager to take, and the window leaves the moving to it.
      xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
          c,
          xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_BUTTON_RELEASE, XCB_GRAB_MODE_ASYNC,
                           XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
          nullptr);
      ASSERT_NE(grab, nullptr);
      EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
      std::free(grab);
      xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
      EXPECT_EQ(origin(), (Point{100, 80}));
    } else {
      EXPECT_TRUE(PumpUntil([&] { return origin() == Point{130, 120}; }));
      EXPECT_EQ(origin(), (Point{130, 120}));
      manager.Move(170, static_cast<int16_t>(125 + bar));
      EXPECT_TRUE(PumpUntil([&] { return origin() == Point{120, 125}; }));
      EXPECT_EQ(origin(), (Point{120, 125}));
    }
    manager.Button(1, false);
    Drain(c);
    manager.Move(300, 300);  // released: the window stays
    Drain(c);
    EXPECT_EQ(origin(), managed ? (Point{100, 80}) : (Point{120, 125}));

    if (managed) {
      xcb_delete_property(c, root, InternAtom(c, "_NET_SUPPORTED"));
      xcb_flush(c);
    }
    window_.reset();
    SetCurrentBackend(nullptr);
  }
  ASSERT_TRUE(SetTheme("default"));
}

}  // namespace
}  // namespace crl::ui
