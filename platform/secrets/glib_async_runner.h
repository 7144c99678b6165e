#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>

namespace crl::platform {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Runs GLib's asynchronous operations one after another on the calling thread, on a private main
// context, each up to a deadline. At the deadline the shared cancellable is cancelled, which ends
// the operation at once with a cancellation error (and every later one with it): no bus, service
// or network can hold the caller past its deadline. Create it before, and so destroy it after,
// every object whose operations it runs.
class GLibAsyncRunner {
 public:
  using Clock = std::chrono::steady_clock;
  // Starts an operation, handing it the callback and its user data.
  using Start = std::function<void(GAsyncReadyCallback callback, gpointer userData)>;

  GLibAsyncRunner();
  ~GLibAsyncRunner();
  GLibAsyncRunner(const GLibAsyncRunner&) = delete;
  GLibAsyncRunner& operator=(const GLibAsyncRunner&) = delete;

  GCancellable* Cancellable() const { return cancellable_; }

  // Waits for the operation to complete and returns its result, for the operation's own
  // finish function. Never null.
  GObjectPtr<GAsyncResult> Run(const Start& start, Clock::time_point deadline);

 private:
  GMainContext* context_;
  GCancellable* cancellable_;
};

}  // namespace crl::platform
