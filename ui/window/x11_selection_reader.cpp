#include "ui/window/x11_selection_reader.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace crl::ui {
namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

PropertyReply GetProperty(xcb_connection_t* c, uint32_t window, uint32_t property, bool remove,
                          uint32_t longLength) {
  return PropertyReply(
      xcb_get_property_reply(c,
                             xcb_get_property(c, remove ? 1 : 0, window, property,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, longLength),
                             nullptr));
}

size_t ValueBytes(const xcb_get_property_reply_t* reply) {
  return static_cast<size_t>(std::max(xcb_get_property_value_length(reply), 0));
}

void Append(std::vector<uint8_t>& bytes, const xcb_get_property_reply_t* reply) {
  const auto* value = static_cast<const uint8_t*>(
      xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
  bytes.insert(bytes.end(), value, value + ValueBytes(reply));
}

// The whole of any property in one reply: lengths are counted in 4-byte units.
constexpr uint32_t kWholeProperty = std::numeric_limits<uint32_t>::max() / 4;

}  // namespace

X11SelectionReader::X11SelectionReader(xcb_connection_t* connection, uint32_t root,
                                       uint32_t property, uint32_t incrType, Route route,
                                       Defer defer)
    : connection_(connection),
      root_(root),
      property_(property),
      incrType_(incrType),
      route_(std::move(route)),
      defer_(std::move(defer)),
      uiThread_(std::this_thread::get_id()) {}

std::shared_ptr<X11SelectionReader::Exchange> X11SelectionReader::Open() {
  auto exchange = std::make_shared<Exchange>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    exchange->window = xcb_generate_id(connection_);
    exchanges_[exchange->window] = exchange;
  }
  // Never mapped: it only receives the answer and its property events.
  const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(connection_, 0, exchange->window, root_, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  return exchange;
}

void X11SelectionReader::Finish(const std::shared_ptr<Exchange>& exchange) {
  // An owner still writing pieces then meets a window that is gone and stops.
  xcb_destroy_window(connection_, exchange->window);
  xcb_flush(connection_);
  std::lock_guard lock(mutex_);
  exchanges_.erase(exchange->window);
}

bool X11SelectionReader::Accept(const void* raw) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(raw);
  uint32_t window = 0;
  switch (generic->response_type & 0x7F) {
    case XCB_SELECTION_NOTIFY:
      window = static_cast<const xcb_selection_notify_event_t*>(raw)->requestor;
      break;
    case XCB_PROPERTY_NOTIFY:
      window = static_cast<const xcb_property_notify_event_t*>(raw)->window;
      break;
    default:
      return false;
  }
  {
    std::lock_guard lock(mutex_);
    auto it = exchanges_.find(window);
    if (it == exchanges_.end()) return false;
    Event copy;
    std::memcpy(copy.data(), raw, copy.size());
    it->second->events.push_back(copy);
  }
  arrived_.notify_all();
  return true;
}

SelectionRead::Outcome X11SelectionReader::WaitOutcome() {
  std::lock_guard lock(mutex_);
  return closed_ ? SelectionRead::Outcome::kFailed : SelectionRead::Outcome::kTimedOut;
}

void X11SelectionReader::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_all();
}

bool X11SelectionReader::Next(Exchange& exchange, std::chrono::steady_clock::time_point deadline,
                              Event& out) {
  auto take = [&] {
    if (exchange.events.empty()) return false;
    out = exchange.events.front();
    exchange.events.pop_front();
    return true;
  };
  if (std::this_thread::get_id() != uiThread_) {
    std::unique_lock lock(mutex_);
    arrived_.wait_until(lock, deadline, [&] { return closed_ || !exchange.events.empty(); });
    return !closed_ && take();
  }
  // The UI thread reads the connection itself: nobody else would.
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      if (take()) return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || xcb_connection_has_error(connection_)) return false;
    void* raw = xcb_poll_for_event(connection_);
    if (!raw) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 1, 1000)));
      continue;
    }
    if (Accept(raw) || route_(raw)) {
      std::free(raw);
    } else {
      defer_(raw);
    }
  }
}

bool X11SelectionReader::NextNewValue(Exchange& exchange,
                                      std::chrono::steady_clock::time_point deadline,
                                      uint32_t& time) {
  Event event;
  while (Next(exchange, deadline, event)) {
    const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event.data());
    if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && e->atom == property_ &&
        e->state == XCB_PROPERTY_NEW_VALUE) {
      time = e->time;
      return true;
    }
  }
  return false;
}

void X11SelectionReader::CatchUp(std::chrono::milliseconds timeout) {
  if (std::this_thread::get_id() != uiThread_) {
    // The change of a property of our own comes after every event sent before it; once the UI
    // thread routed it, it routed those too.
    ServerTime(timeout);
    return;
  }
  // A reply comes after every event sent before it.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  while (void* raw = xcb_poll_for_queued_event(connection_)) {
    if (Accept(raw) || route_(raw)) {
      std::free(raw);
    } else {
      defer_(raw);
    }
  }
}

uint32_t X11SelectionReader::ServerTime(std::chrono::milliseconds timeout) {
  const std::shared_ptr<Exchange> exchange = Open();
  if (!exchange) return 0;
  // Appending nothing changes nothing but still reports a change, stamped by the server.
  xcb_change_property(connection_, XCB_PROP_MODE_APPEND, exchange->window, property_,
                      XCB_ATOM_INTEGER, 32, 0, nullptr);
  xcb_flush(connection_);
  uint32_t time = 0;
  if (!NextNewValue(*exchange, std::chrono::steady_clock::now() + timeout, time)) time = 0;
  Finish(exchange);
  return time;
}

SelectionRead X11SelectionReader::Convert(uint32_t selection, uint32_t target, std::size_t limit,
                                          const SelectionTimeouts& timeouts) {
  const std::shared_ptr<Exchange> exchange = Open();
  if (!exchange) return {};
  xcb_convert_selection(connection_, exchange->window, selection, target, property_,
                        XCB_CURRENT_TIME);
  xcb_flush(connection_);
  SelectionRead read = ReadAnswer(*exchange, limit, timeouts);
  Finish(exchange);
  return read;
}

SelectionRead X11SelectionReader::ReadAnswer(Exchange& exchange, std::size_t limit,
                                             const SelectionTimeouts& timeouts) {
  SelectionRead read;
  const auto deadline = std::chrono::steady_clock::now() + timeouts.answer;
  Event event;
  const xcb_selection_notify_event_t* notify = nullptr;
  // Property events before the answer are the owner writing it.
  while (!notify) {
    if (!Next(exchange, deadline, event)) {
      read.outcome = WaitOutcome();
      return read;
    }
    if ((event[0] & 0x7F) == XCB_SELECTION_NOTIFY) {
      notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.data());
    }
  }
  if (notify->property == XCB_NONE) {
    read.outcome = SelectionRead::Outcome::kRefused;
    return read;
  }
  // Asks for nothing first: the type, and the size in bytes_after.
  const PropertyReply head = GetProperty(connection_, exchange.window, property_, false, 0);
  if (!head) return read;
  read.type = head->type;
  if (head->type == incrType_) {
    // The INCR property holds a lower bound of the size.
    const PropertyReply announced = GetProperty(connection_, exchange.window, property_, false, 1);
    std::size_t lowerBound = 0;
    if (announced && ValueBytes(announced.get()) >= 4) {
      uint32_t value = 0;
      std::memcpy(&value, xcb_get_property_value(announced.get()), sizeof value);
      lowerBound = value;
    }
    return ReadIncrementally(exchange, limit, lowerBound, timeouts);
  }
  if (head->bytes_after > limit) {
    xcb_delete_property(connection_, exchange.window, property_);
    read.outcome = SelectionRead::Outcome::kTooLarge;
    return read;
  }
  const PropertyReply whole =
      GetProperty(connection_, exchange.window, property_, true, kWholeProperty);
  if (!whole) return read;
  Append(read.bytes, whole.get());
  read.outcome = SelectionRead::Outcome::kRead;
  return read;
}

SelectionRead X11SelectionReader::ReadIncrementally(Exchange& exchange, std::size_t limit,
                                                    std::size_t announced,
                                                    const SelectionTimeouts& timeouts) {
  SelectionRead read;
  read.type = incrType_;
  if (announced > limit) {
    read.outcome = SelectionRead::Outcome::kTooLarge;
    return read;
  }
  // Deleting the INCR property asks for the first piece; each piece read and deleted asks for
  // the next, until an empty one ends the transfer.
  xcb_delete_property(connection_, exchange.window, property_);
  xcb_flush(connection_);
  while (true) {
    uint32_t time = 0;
    if (!NextNewValue(exchange, std::chrono::steady_clock::now() + timeouts.piece, time)) {
      read.outcome = WaitOutcome();
      read.bytes.clear();
      return read;
    }
    const PropertyReply piece =
        GetProperty(connection_, exchange.window, property_, true, kWholeProperty);
    xcb_flush(connection_);
    if (!piece) {
      read.bytes.clear();
      return read;
    }
    read.type = piece->type;
    if (ValueBytes(piece.get()) == 0) break;
    if (ValueBytes(piece.get()) > limit - read.bytes.size()) {
      read.outcome = SelectionRead::Outcome::kTooLarge;
      read.bytes.clear();
      return read;
    }
    Append(read.bytes, piece.get());
  }
  read.outcome = SelectionRead::Outcome::kRead;
  return read;
}

}  // namespace crl::ui
