#include "ui/window/x11_input_method.h"

#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imclient.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/text/text_conversion.h"

namespace crl::ui {

namespace {

std::u32string Utf32Of(std::u16string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                    (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string Utf16Of(std::u32string_view text, size_t upTo, int32_t* unitsBefore) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == upTo && unitsBefore) *unitsBefore = static_cast<int32_t>(out.size());
    const char32_t c = text[i];
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  if (upTo >= text.size() && unitsBefore) *unitsBefore = static_cast<int32_t>(out.size());
  return out;
}

}  // namespace

// The library's C callbacks, forwarded to the object they were registered with.
struct XimCallbacks {
  static X11InputMethod* Self(void* p) { return static_cast<X11InputMethod*>(p); }
  static void Open(xcb_xim_t*, void* self) { Self(self)->Opened(); }
  static void Created(xcb_xim_t*, xcb_xic_t ic, void* self) { Self(self)->Created(ic); }
  static void Commit(xcb_xim_t*, xcb_xic_t ic, uint32_t, char* text, uint32_t length, uint32_t*,
                     size_t, void* self) {
    Self(self)->Committed(ic, text, length);
  }
  static void Forward(xcb_xim_t*, xcb_xic_t, xcb_key_press_event_t* key, void* self) {
    if (Self(self)->sinks_.key) Self(self)->sinks_.key(key);
  }
  static void PreeditStart(xcb_xim_t*, xcb_xic_t ic, void* self) { Self(self)->PreeditStarted(ic); }
  static void PreeditDraw(xcb_xim_t*, xcb_xic_t ic, xcb_im_preedit_draw_fr_t* f, void* self) {
    Self(self)->PreeditDrawn(ic, f->caret, f->chg_first, f->chg_length,
                             reinterpret_cast<const char*>(f->preedit_string),
                             f->length_of_preedit_string, f->feedback_array.items,
                             f->feedback_array.size);
  }
  static void PreeditDone(xcb_xim_t*, xcb_xic_t ic, void* self) { Self(self)->PreeditDone(ic); }
  static void Disconnected(xcb_xim_t*, void* self) { Self(self)->Disconnected(); }
};

X11InputMethod::X11InputMethod(xcb_connection_t* connection, int screen, Sinks sinks)
    : sinks_(std::move(sinks)) {
  // The server XMODIFIERS names ("@im=name"); without one there is nobody to talk to.
  const char* modifiers = std::getenv("XMODIFIERS");
  if (!modifiers || std::string_view(modifiers).find("@im=") == std::string_view::npos) return;
  // The compound text tables are built once for the process.
  static std::once_flag tables;
  std::call_once(tables, [] { xcb_compound_text_init(); });
  im_ = xcb_xim_create(connection, screen, nullptr);
  if (!im_) return;
  xcb_xim_im_callback callbacks{};
  callbacks.forward_event = &XimCallbacks::Forward;
  callbacks.commit_string = &XimCallbacks::Commit;
  callbacks.preedit_start = &XimCallbacks::PreeditStart;
  callbacks.preedit_draw = &XimCallbacks::PreeditDraw;
  callbacks.preedit_done = &XimCallbacks::PreeditDone;
  callbacks.disconnected = &XimCallbacks::Disconnected;
  xcb_xim_set_im_callback(im_, &callbacks, this);
  xcb_xim_set_use_utf8_string(im_, true);
  xcb_xim_open(im_, &XimCallbacks::Open, true, this);
}

X11InputMethod::~X11InputMethod() {
  if (!im_) return;
  if (open_) xcb_xim_close(im_);
  xcb_xim_destroy(im_);
}

bool X11InputMethod::Filter(void* event) {
  return im_ && xcb_xim_filter_event(im_, static_cast<xcb_generic_event_t*>(event));
}

bool X11InputMethod::ForwardKey(xcb_key_press_event_t* key) {
  if (!im_ || !open_) return false;
  auto it = contexts_.find(key->event);
  if (it == contexts_.end() || !it->second.wanted || it->second.ic == 0) return false;
  return xcb_xim_forward_event(im_, it->second.ic, key);
}

void X11InputMethod::SetTextInput(uint32_t window, bool on) {
  Context& c = contexts_[window];
  c.wanted = on;
  if (!im_ || !open_) return;
  if (c.ic != 0) {
    if (on) {
      xcb_xim_set_ic_focus(im_, c.ic);
    } else {
      xcb_xim_unset_ic_focus(im_, c.ic);
    }
  } else if (on) {
    CreateContext(window);
  }
}

void X11InputMethod::Place(uint32_t window, int32_t x, int32_t y) {
  auto it = contexts_.find(window);
  if (it == contexts_.end()) return;
  it->second.x = x;
  it->second.y = y;
  if (!im_ || !open_ || it->second.ic == 0) return;
  xcb_point_t spot{static_cast<int16_t>(std::clamp(x, -32768, 32767)),
                   static_cast<int16_t>(std::clamp(y, -32768, 32767))};
  xcb_xim_nested_list list =
      xcb_xim_create_nested_list(im_, XCB_XIM_XNSpotLocation, &spot, nullptr);
  xcb_xim_set_ic_values(im_, it->second.ic, nullptr, nullptr, XCB_XIM_XNPreeditAttributes, &list,
                        nullptr);
  std::free(list.data);
}

void X11InputMethod::Forget(uint32_t window) {
  auto it = contexts_.find(window);
  if (it == contexts_.end()) return;
  if (im_ && open_ && it->second.ic != 0) xcb_xim_destroy_ic(im_, it->second.ic, nullptr, nullptr);
  if (pendingWindow_ == window) pendingWindow_ = 0;
  contexts_.erase(it);
}

void X11InputMethod::CreateContext(uint32_t window) {
  // One request at a time: the answer carries no window, only the order says whose it is.
  if (pendingWindow_ != 0) return;
  Context& c = contexts_[window];
  if (c.ic != 0 || c.creating) return;
  c.creating = true;
  pendingWindow_ = window;
  const uint32_t style = XCB_IM_PreeditCallbacks | XCB_IM_StatusNothing;
  xcb_point_t spot{static_cast<int16_t>(std::clamp(c.x, -32768, 32767)),
                   static_cast<int16_t>(std::clamp(c.y, -32768, 32767))};
  xcb_xim_nested_list preedit =
      xcb_xim_create_nested_list(im_, XCB_XIM_XNSpotLocation, &spot, nullptr);
  const bool sent = xcb_xim_create_ic(
      im_, &XimCallbacks::Created, this, XCB_XIM_XNInputStyle, &style, XCB_XIM_XNClientWindow,
      &window, XCB_XIM_XNFocusWindow, &window, XCB_XIM_XNPreeditAttributes, &preedit, nullptr);
  std::free(preedit.data);
  if (!sent) {
    c.creating = false;
    pendingWindow_ = 0;
  }
}

void X11InputMethod::Opened() {
  open_ = true;
  for (auto& [window, c] : contexts_) {
    if (c.wanted) CreateContext(window);
  }
}

void X11InputMethod::Created(uint16_t ic) {
  const uint32_t window = std::exchange(pendingWindow_, 0);
  auto it = contexts_.find(window);
  if (it == contexts_.end()) {
    xcb_xim_destroy_ic(im_, ic, nullptr, nullptr);  // the window went meanwhile
  } else {
    it->second.ic = ic;
    it->second.creating = false;
    if (it->second.wanted) {
      xcb_xim_set_ic_focus(im_, ic);
    } else {
      xcb_xim_unset_ic_focus(im_, ic);
    }
  }
  for (auto& [w, c] : contexts_) {
    if (c.wanted && c.ic == 0 && !c.creating) {
      CreateContext(w);
      break;
    }
  }
}

uint32_t X11InputMethod::WindowOf(uint16_t ic) const {
  for (const auto& [window, c] : contexts_) {
    if (c.ic == ic) return window;
  }
  return 0;
}

std::u16string X11InputMethod::TextOf(const char* text, size_t length) const {
  if (!text || length == 0) return {};
  if (xcb_xim_get_encoding(im_) == XCB_XIM_UTF8_STRING) {
    return platform::WidenText(std::string_view(text, length));
  }
  size_t utf8Length = 0;
  char* utf8 = xcb_compound_text_to_utf8(text, length, &utf8Length);
  if (!utf8) return {};
  std::u16string out = platform::WidenText(std::string_view(utf8, utf8Length));
  std::free(utf8);
  return out;
}

void X11InputMethod::Committed(uint16_t ic, const char* text, size_t length) {
  const uint32_t window = WindowOf(ic);
  if (window == 0 || !sinks_.event) return;
  NativeEvent e;
  e.message = kMsgImeComposition;
  e.hasResult = true;
  e.result = TextOf(text, length);
  if (!e.result.empty()) sinks_.event(window, e);
}

void X11InputMethod::PreeditStarted(uint16_t ic) {
  const uint32_t window = WindowOf(ic);
  if (window == 0) return;
  contexts_[window].preedit.clear();
  contexts_[window].feedback.clear();
  NativeEvent e;
  e.message = kMsgImeStartComposition;
  if (sinks_.event) sinks_.event(window, e);
}

void X11InputMethod::PreeditDrawn(uint16_t ic, uint32_t caret, uint32_t first, uint32_t length,
                                  const char* text, size_t bytes, const uint32_t* feedback,
                                  size_t feedbackCount) {
  const uint32_t window = WindowOf(ic);
  if (window == 0) return;
  Context& context = contexts_[window];
  std::u32string& preedit = context.preedit;
  std::vector<uint32_t>& marks = context.feedback;
  marks.resize(preedit.size(), 0);
  // The change replaces `length` characters at `first` (counted in characters, not bytes);
  // numbers past the text are cut to it. Our own copy is spliced so each draw updates it.
  const size_t from = std::min<size_t>(first, preedit.size());
  const size_t count = std::min<size_t>(length, preedit.size() - from);
  const std::u32string inserted = Utf32Of(TextOf(text, bytes));
  preedit.replace(from, count, inserted);
  std::vector<uint32_t> insertedMarks(inserted.size(), 0);
  for (size_t i = 0; i < insertedMarks.size() && feedback && i < feedbackCount; ++i) {
    insertedMarks[i] = feedback[i];
  }
  marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(from),
              marks.begin() + static_cast<std::ptrdiff_t>(from + count));
  marks.insert(marks.begin() + static_cast<std::ptrdiff_t>(from), insertedMarks.begin(),
               insertedMarks.end());
  NativeEvent e;
  e.message = kMsgImeComposition;
  e.hasComposition = true;
  e.composition = Utf16Of(preedit, caret, &e.caret);
  // The clause is the first run of reverse-video characters.
  size_t clause = 0;
  while (clause < marks.size() && !(marks[clause] & XCB_XIM_REVERSE)) ++clause;
  if (clause < marks.size()) {
    size_t end = clause;
    while (end < marks.size() && (marks[end] & XCB_XIM_REVERSE)) ++end;
    int32_t startUnits = 0, endUnits = 0;
    Utf16Of(preedit, clause, &startUnits);
    Utf16Of(preedit, end, &endUnits);
    e.clauseStart = startUnits;
    e.clauseLength = endUnits - startUnits;
  }
  if (sinks_.event) sinks_.event(window, e);
}

void X11InputMethod::PreeditDone(uint16_t ic) {
  const uint32_t window = WindowOf(ic);
  if (window == 0) return;
  contexts_[window].preedit.clear();
  contexts_[window].feedback.clear();
  NativeEvent e;
  e.message = kMsgImeEndComposition;
  if (sinks_.event) sinks_.event(window, e);
}

void X11InputMethod::Disconnected() {
  // The server went away: keys are typed without it until one comes back (the library retries).
  open_ = false;
  pendingWindow_ = 0;
  for (auto& [window, c] : contexts_) {
    c.ic = 0;
    c.creating = false;
    c.preedit.clear();
  }
}

}  // namespace crl::ui
