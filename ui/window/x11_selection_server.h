#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard/clipboard_backend.h"

struct xcb_connection_t;
struct xcb_selection_request_event_t;
struct xcb_property_notify_event_t;

namespace crl::ui {

// X times are milliseconds that wrap after 49 days: `a` is not before `b` when it is at most
// half the range after it.
inline bool X11TimeNotBefore(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) >= 0;
}

// The property a request for a selection is answered in: the one the requestor names, or the
// target's name for old clients that name none (ICCCM).
uint32_t AnswerProperty(const xcb_selection_request_event_t* request);
// Tells the requestor that its request was answered in `property`, or refused (XCB_NONE).
void NotifyRequestor(xcb_connection_t* connection, const xcb_selection_request_event_t* request,
                     uint32_t property);

// The owner's side of a selection (ICCCM): answers other programs' requests from the formats
// we offer, with TARGETS, TIMESTAMP and MULTIPLE, and sends data larger than one request in
// INCR pieces, each written once the requestor has taken the one before. Offers may change on
// any thread; requests are answered on the thread that reads the connection's events.
class X11SelectionServer {
 public:
  using Intern = std::function<uint32_t(const std::string& name)>;

  X11SelectionServer(xcb_connection_t* connection, Intern intern);
  X11SelectionServer(const X11SelectionServer&) = delete;
  X11SelectionServer& operator=(const X11SelectionServer&) = delete;

  // Offers `formats` for requests made at or after `time` (the time the selection was taken),
  // each under its own name as a target; UTF-8 text also as UTF8_STRING, which most programs
  // ask for.
  void Offer(std::shared_ptr<const platform::ClipboardFormats> formats, uint32_t time);
  // Answers nothing any more (the selection went to another program).
  void Withdraw();
  // The time of the current offer; 0 without one.
  uint32_t OfferTime();

  // Answers a request for the selection; every request gets its notification.
  void Answer(const xcb_selection_request_event_t* request, std::chrono::milliseconds pieceTimeout);
  // Continues an INCR transfer when its requestor deleted the last piece; true when the event
  // belonged to one.
  bool Continue(const xcb_property_notify_event_t* event, std::chrono::milliseconds pieceTimeout);
  // Incremental transfers under way.
  std::size_t TransfersUnderWay() const { return transfers_.size(); }

 private:
  struct Target {
    std::shared_ptr<const platform::ClipboardFormats> owner;
    const platform::ClipboardBytes* bytes = nullptr;
  };
  struct Offered {
    std::shared_ptr<const platform::ClipboardFormats> formats;
    uint32_t time = 0;
    // Target atom to the data it gives.
    std::map<uint32_t, Target> targets;
  };
  struct Transfer {
    Target data;
    uint32_t type = 0;
    std::size_t sent = 0;
    bool finished = false;  // the closing empty piece is written
    std::chrono::steady_clock::time_point deadline;
  };
  // Writes one target into the requestor's property, or starts an INCR transfer; false when it
  // cannot be given.
  bool Convert(const Offered& offer, uint32_t requestor, uint32_t property, uint32_t target,
               std::chrono::milliseconds pieceTimeout);
  bool ConvertMultiple(const Offered& offer, uint32_t requestor, uint32_t property,
                       std::chrono::milliseconds pieceTimeout);
  // Gives up transfers whose requestor stopped taking pieces, and stops following its window.
  void DropStale();
  void Unwatch(uint32_t requestor);
  std::shared_ptr<const Offered> Current();

  xcb_connection_t* connection_;
  Intern intern_;
  uint32_t targetsAtom_, timestampAtom_, multipleAtom_, incrAtom_, atomPairAtom_;
  std::size_t pieceBytes_;
  std::mutex mutex_;
  std::shared_ptr<const Offered> offered_;
  // Keyed by requestor window and property; touched only by the event thread.
  std::map<std::pair<uint32_t, uint32_t>, Transfer> transfers_;
};

}  // namespace crl::ui
