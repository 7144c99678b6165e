#pragma once

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace crl::audio::pulse {

// What the server says of one sink or source.
struct EndpointFacts {
  uint32_t index = 0;  // the server's number for it while it exists
  std::string name;
  std::string description;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  bool isMonitor = false;     // a source that monitors a sink
  std::string monitorSource;  // for a sink: the name of its monitor source
};

// One stream that plays into a sink, with the process the client said it runs in.
struct SinkInputFacts {
  uint32_t index = 0;
  uint32_t sink = 0;         // the index of the sink it plays into
  uint32_t processId = 0;    // 0 when the client did not say
  std::string applicationName;
  bool corked = false;       // paused: present, but not playing
};

struct ServerDefaults {
  std::string sink;
  std::string source;
};

// A private main loop and context, connected without spawning a server. The loop runs only on
// the thread that owns the connection; pa_mainloop_wakeup is the one call other threads make.
class Connection {
 public:
  using StopRequested = std::function<bool()>;

  // Connects within `limit`; on failure answers null and sets `error` to a PA_ERR_* code
  // (PA_ERR_CONNECTIONREFUSED when no server answers; PA_ERR_INTERNAL when the loop or context
  // cannot be made; 0 when a stop was requested).
  static std::unique_ptr<Connection> Open(std::chrono::milliseconds limit,
                                          const StopRequested& stop, int& error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  pa_mainloop* Loop() const { return loop_; }
  pa_context* Context() const { return context_; }

  // One turn of the loop, waiting at most `timeout` for an event; false when the loop failed.
  bool Iterate(std::chrono::microseconds timeout);
  // Turns the loop until `done` holds; false at the deadline, on a stop, or when the context
  // failed (error set then).
  bool RunUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline,
                const StopRequested& stop, int& error);

  // Queries answered within the deadline, or none (error set).
  std::optional<ServerDefaults> Defaults(std::chrono::steady_clock::time_point deadline,
                                         const StopRequested& stop, int& error);
  std::optional<std::vector<EndpointFacts>> Sinks(std::chrono::steady_clock::time_point deadline,
                                                  const StopRequested& stop, int& error);
  std::optional<std::vector<EndpointFacts>> Sources(std::chrono::steady_clock::time_point deadline,
                                                    const StopRequested& stop, int& error);
  std::optional<std::vector<SinkInputFacts>> SinkInputs(
      std::chrono::steady_clock::time_point deadline, const StopRequested& stop, int& error);

 private:
  Connection() = default;
  bool Wait(pa_operation* operation, bool& done, std::chrono::steady_clock::time_point deadline,
            const StopRequested& stop, int& error);

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// The error of a failed context, or `fallback` when it has none.
int ContextError(pa_context* context, int fallback);

}  // namespace crl::audio::pulse
