#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace crl::ui {

// How long another program may take over a selection before it counts as silent.
struct SelectionTimeouts {
  // From asking for a conversion to the owner's answer.
  std::chrono::milliseconds answer{2000};
  // Between two pieces of an incremental (INCR) transfer, in either direction.
  std::chrono::milliseconds piece{2000};
};

// What one conversion gave.
struct SelectionRead {
  enum class Outcome {
    kRead,
    // The owner answered that it cannot give this target.
    kRefused,
    // The owner did not answer in time, or stopped in the middle of a transfer.
    kTimedOut,
    // More bytes than the caller's limit.
    kTooLarge,
    // The connection failed, or the reader was closed.
    kFailed,
  };
  Outcome outcome = Outcome::kFailed;
  uint32_t type = 0;  // the property type the owner gave, an atom
  std::vector<uint8_t> bytes;
};

// The requestor's side of selections (ICCCM): asks the owner to convert a selection to a target,
// waits a bounded time for the answer and reads it, whole or in INCR pieces. Each conversion uses
// a hidden window of its own, so conversions of several threads never mix.
//
// The events of the connection are read by one thread, the thread that made the reader (the UI
// thread). A conversion on that thread reads the connection itself while it waits: the events
// of conversions go to their waiters, `route` may take the events of other selection work, and
// everything else is handed to `defer`, to be delivered later in order. A conversion on another
// thread waits for the UI thread to route its events here through Accept.
class X11SelectionReader {
 public:
  using Route = std::function<bool(void* event)>;
  using Defer = std::function<void(void* event)>;
  X11SelectionReader(xcb_connection_t* connection, uint32_t root, uint32_t property,
                     uint32_t incrType, Route route, Defer defer);
  X11SelectionReader(const X11SelectionReader&) = delete;
  X11SelectionReader& operator=(const X11SelectionReader&) = delete;

  // Converts `selection` to `target`; at most `limit` bytes are accepted. Any thread.
  SelectionRead Convert(uint32_t selection, uint32_t target, std::size_t limit,
                        const SelectionTimeouts& timeouts);
  // The server's time now (a property change stamps it), 0 when none came in time. Any thread.
  uint32_t ServerTime(std::chrono::milliseconds timeout);
  // Returns once every event the server sent before the call has been routed (by this thread
  // on the UI thread, else by the UI thread, waited for at most `timeout`).
  void CatchUp(std::chrono::milliseconds timeout);
  // UI thread: takes a selection or property event of one of the conversions; true when it was
  // one of theirs.
  bool Accept(const void* event);
  // Wakes every waiter; conversions after this fail at once.
  void Close();

 private:
  using Event = std::array<uint8_t, 32>;
  struct Exchange {
    uint32_t window = 0;
    std::deque<Event> events;
  };
  // A hidden window whose selection and property events come to its exchange, or none when the
  // reader is closed.
  std::shared_ptr<Exchange> Open();
  void Finish(const std::shared_ptr<Exchange>& exchange);
  // The next event of the exchange, or false at the deadline or when closed.
  bool Next(Exchange& exchange, std::chrono::steady_clock::time_point deadline, Event& out);
  // Waits for the property to change to a new value (deletions are the reader's own).
  bool NextNewValue(Exchange& exchange, std::chrono::steady_clock::time_point deadline,
                    uint32_t& time);
  // Why a wait ended without its event: the reader was closed, or the owner was silent.
  SelectionRead::Outcome WaitOutcome();
  SelectionRead ReadAnswer(Exchange& exchange, std::size_t limit,
                           const SelectionTimeouts& timeouts);
  SelectionRead ReadIncrementally(Exchange& exchange, std::size_t limit, std::size_t announced,
                                  const SelectionTimeouts& timeouts);

  xcb_connection_t* connection_;
  uint32_t root_;
  uint32_t property_;
  uint32_t incrType_;
  Route route_;
  Defer defer_;
  std::thread::id uiThread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<uint32_t, std::shared_ptr<Exchange>> exchanges_;
  bool closed_ = false;
};

}  // namespace crl::ui
