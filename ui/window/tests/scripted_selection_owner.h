#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ui/window/tests/x11_test_support.h"

namespace crl::ui::testing {

// Another program holding CLIPBOARD, written for the tests on a connection and a thread of its
// own: it offers one target and answers as told, in INCR pieces of `pieceBytes` when the data
// is larger.
class ScriptedSelectionOwner {
 public:
  enum class Behaviour {
    kAnswers,
    // Takes the selection and never answers a request.
    kSilent,
    // Answers TARGETS, starts an INCR transfer, sends one piece and then nothing.
    kStallsAfterFirstPiece,
  };

  struct Options {
    std::string target;
    std::string bytes;
    size_t pieceBytes = 65536;
    Behaviour behaviour = Behaviour::kAnswers;
    // When set, every request first sends this window WM_DELETE_WINDOW, as another program's
    // event arriving while the requestor waits.
    uint32_t closeOnRequest = 0;
  };

  ScriptedSelectionOwner(const std::string& display, Options options)
      : options_(std::move(options)), c_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, 0, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    clipboard_ = Intern("CLIPBOARD");
    targets_ = Intern("TARGETS");
    target_ = Intern(options_.target.c_str());
    incr_ = Intern("INCR");
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr);
    owns_ = owner && owner->owner == window_;
    std::free(owner);
    thread_ = std::thread([this] { Serve(); });
  }

  ~ScriptedSelectionOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(c_);
  }

  ScriptedSelectionOwner(const ScriptedSelectionOwner&) = delete;
  ScriptedSelectionOwner& operator=(const ScriptedSelectionOwner&) = delete;

  bool Owns() const { return owns_; }
  int Requests() const { return requests_; }
  // Pieces of INCR transfers written, the closing empty one included.
  int PiecesSent() const { return pieces_; }

 private:
  uint32_t Intern(const char* name) { return InternAtom(c_, name); }

  void Serve() {
    while (!stop_) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, 10);
        continue;
      }
      const uint8_t type = e->response_type & 0x7F;
      if (type == XCB_SELECTION_REQUEST) {
        Answer(reinterpret_cast<xcb_selection_request_event_t*>(e));
      } else if (type == XCB_PROPERTY_NOTIFY) {
        NextPiece(reinterpret_cast<xcb_property_notify_event_t*>(e));
      }
      std::free(e);
      xcb_flush(c_);
    }
  }

  void Answer(const xcb_selection_request_event_t* r) {
    ++requests_;
    if (options_.closeOnRequest != 0) {
      xcb_client_message_event_t m{};
      m.response_type = XCB_CLIENT_MESSAGE;
      m.format = 32;
      m.window = options_.closeOnRequest;
      m.type = Intern("WM_PROTOCOLS");
      m.data.data32[0] = Intern("WM_DELETE_WINDOW");
      xcb_send_event(c_, 0, m.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    }
    if (options_.behaviour == Behaviour::kSilent) return;
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r->time;
    n.requestor = r->requestor;
    n.selection = r->selection;
    n.target = r->target;
    n.property = r->property;
    if (r->target == targets_) {
      const uint32_t list[] = {targets_, target_};
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32,
                          2, list);
    } else if (r->target == target_ && options_.bytes.size() <= options_.pieceBytes) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, r->property, target_, 8,
                          static_cast<uint32_t>(options_.bytes.size()), options_.bytes.data());
    } else if (r->target == target_) {
      const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c_, r->requestor, XCB_CW_EVENT_MASK, &mask);
      const auto size = static_cast<uint32_t>(options_.bytes.size());
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, r->property, incr_, 32, 1,
                          &size);
      requestor_ = r->requestor;
      property_ = r->property;
      sent_ = 0;
    } else {
      n.property = XCB_NONE;
    }
    xcb_send_event(c_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  }

  void NextPiece(const xcb_property_notify_event_t* e) {
    if (e->window != requestor_ || e->atom != property_ || e->state != XCB_PROPERTY_DELETE) return;
    if (options_.behaviour == Behaviour::kStallsAfterFirstPiece && pieces_ > 0) return;
    const size_t count = std::min(options_.pieceBytes, options_.bytes.size() - sent_);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor_, property_, target_, 8,
                        static_cast<uint32_t>(count), options_.bytes.data() + sent_);
    sent_ += count;
    ++pieces_;
    if (count == 0) requestor_ = 0;
  }

  Options options_;
  xcb_connection_t* c_;
  uint32_t window_ = 0, clipboard_ = 0, targets_ = 0, target_ = 0, incr_ = 0;
  bool owns_ = false;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> pieces_{0};
  uint32_t requestor_ = 0, property_ = 0;
  size_t sent_ = 0;
};

}  // namespace crl::ui::testing
