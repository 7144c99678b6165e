#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/window/native_backend.h"

struct xcb_connection_t;
struct xcb_key_press_event_t;
struct _xcb_xim_t;

namespace crl::ui {

// Text input methods over XIM (the server named by XMODIFIERS), on the spot: the input method
// draws nothing of its own, the window shows the composition. Each window whose text editor has
// the focus gets an input context; its key presses go to the input method, which either
// commits text, sends a composition, or gives the key back to be handled as usual.
class X11InputMethod {
 public:
  struct Sinks {
    // An event for one of our windows (composition start, text, end).
    std::function<void(uint32_t window, const NativeEvent&)> event;
    // A key the input method did not want, to be handled like any other.
    std::function<void(xcb_key_press_event_t* key)> key;
  };
  X11InputMethod(xcb_connection_t* connection, int screen, Sinks sinks);
  ~X11InputMethod();
  X11InputMethod(const X11InputMethod&) = delete;
  X11InputMethod& operator=(const X11InputMethod&) = delete;

  // True when the event belonged to the input method's conversation.
  bool Filter(void* event);
  // Hands a key press to the input method when the window has an input context; true when it
  // took it (its answer comes later).
  bool ForwardKey(xcb_key_press_event_t* key);
  void SetTextInput(uint32_t window, bool on);
  void Place(uint32_t window, int32_t x, int32_t y);
  void Forget(uint32_t window);

 private:
  struct Context {
    uint16_t ic = 0;  // 0 while none exists
    bool wanted = false;
    bool creating = false;
    std::u32string preedit;
    std::vector<uint32_t> feedback;  // one XIM feedback word per character of the preedit
    int32_t x = 0, y = 0;
  };
  friend struct XimCallbacks;
  void Opened();
  void Created(uint16_t ic);
  void Committed(uint16_t ic, const char* text, size_t length);
  void PreeditStarted(uint16_t ic);
  void PreeditDrawn(uint16_t ic, uint32_t caret, uint32_t first, uint32_t length, const char* text,
                    size_t bytes, const uint32_t* feedback, size_t feedbackCount);
  void PreeditDone(uint16_t ic);
  void Disconnected();
  void CreateContext(uint32_t window);
  uint32_t WindowOf(uint16_t ic) const;
  std::u16string TextOf(const char* text, size_t length) const;

  _xcb_xim_t* im_ = nullptr;
  bool open_ = false;
  Sinks sinks_;
  std::unordered_map<uint32_t, Context> contexts_;  // by window
  uint32_t pendingWindow_ = 0;                      // the window whose context is being made
};

}  // namespace crl::ui
