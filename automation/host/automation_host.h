#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/link/link_endpoint.h"
#include "automation/results/tool_definition.h"
#include "automation/results/tool_result.h"
#include "platform/json/json.h"
#include "platform/threads/worker_pool.h"

namespace crl::automation {

// The largest reply sent: its compact JSON may be exactly this long.
inline constexpr std::size_t kReplyBudgetBytes = 6291456;

// What the host is built from: the tool table and the application's call functions. Any function
// may be empty; the affected requests are then answered "app_unavailable".
struct AutomationHostConfig {
  std::vector<ToolDefinition> tools;
  // A synchronous tool, on the interface thread.
  std::function<ToolCallResult(std::string_view tool, const platform::Json& arguments)> call;
  // An off-thread tool, on the work queue; the flag turns true when the host shuts down.
  std::function<ToolCallResult(std::string_view tool, const platform::Json& arguments,
                               const std::atomic<bool>& cancel)>
      callOffThread;
  // The first step of a prepared tool, on the work queue.
  std::function<PreparedToolCall(std::string_view tool, const platform::Json& arguments,
                                 const std::atomic<bool>& cancel)>
      prepare;
  // Its second step, on the interface thread.
  std::function<ToolCallResult(std::string_view tool, std::shared_ptr<void> state)> commit;
  // Starts a deferred tool on the interface thread; it answers through the reply, later.
  std::function<void(std::string_view tool, const platform::Json& arguments, DeferredReply reply)>
      callDeferred;
  // The link application id; the application's own name when empty.
  std::string applicationId;
  std::uint64_t maxCallsPerSecond = 128;
  std::uint64_t workQueueCapacity = 16;
  std::uint64_t workerCount = 1;
  std::uint64_t deferredQueueCapacity = 16;
  std::uint64_t deadlineMs = 25000;
  // The steady clock in nanoseconds; tests step it themselves.
  std::function<std::int64_t()> clock;
};

// The server side of automation: owns a listening link endpoint, publishes it in the session file,
// and answers every request that reaches a pump turn with exactly one reply, within the reply
// budget. Everything but the work queue runs on the interface thread: it constructs, starts,
// pumps (once per frame) and destroys the host.
class AutomationHost {
 public:
  explicit AutomationHost(AutomationHostConfig config);
  ~AutomationHost();
  AutomationHost(const AutomationHost&) = delete;
  AutomationHost& operator=(const AutomationHost&) = delete;

  // Publishes automation; true at once when already published. Errors: "the application data
  // directory is unavailable", "the automation session file could not be written", or the
  // endpoint's refusal.
  bool Start(std::string* error = nullptr);
  // One turn of request handling; nothing while the endpoint is not running. Never waits.
  void PumpRequests();

  const link::LinkEndpoint& Endpoint() const { return *endpoint_; }

 private:
  struct ReadJob {
    bool prepared = false;
    std::string requestId;
    std::string tool;
    platform::Json arguments;
    std::uint64_t connection = 0;
  };
  struct ReadResult {
    bool needsCommit = false;
    std::string requestId;
    std::string tool;
    std::shared_ptr<void> preparedState;
    ToolCallResult result;
    std::uint64_t connection = 0;
  };
  struct PendingDeferred {
    std::string requestId;
    std::string tool;
    std::int64_t deadline = 0;
    std::shared_ptr<DeferredReply::State> state;
    std::uint64_t connection = 0;
  };
  struct Outgoing {
    std::string requestId;
    platform::Json reply;
    std::uint64_t connection = 0;
  };

  std::int64_t Now() const;
  std::optional<ReadResult> RunJob(ReadJob job);
  void HandleRequest(const link::LinkMessage& request, std::int64_t now);
  ToolCallResult CallOnUiThread(std::string_view tool, const platform::Json& arguments);
  void SendReply(const std::string& requestId, const ToolCallResult& result,
                 std::uint64_t connection);
  bool FlushOutbox();
  void CancelDeferred(const std::function<bool(const PendingDeferred&)>& which);

  AutomationHostConfig config_;
  std::unique_ptr<platform::WorkerPool<ReadJob, ReadResult>> workQueue_;
  std::unique_ptr<link::LinkEndpoint> endpoint_;
  std::filesystem::path sessionFilePath_;
  std::string nonce_;
  std::int64_t rateWindowStart_ = 0;
  std::uint64_t callsInWindow_ = 0;
  std::atomic<bool> stopping_{false};
  std::deque<PendingDeferred> pending_;
  // Replies the endpoint had no room for, oldest first. While any wait, no new request is taken,
  // so the endpoint's receive queue fills and it stops reading: the client waits instead of losing
  // answers.
  std::deque<Outgoing> outbox_;
};

// 64 lower-case hexadecimal digits from the system's cryptographic random source.
std::string MakeSessionNonce();
// The AutomationResponse payload: "request_id", "ok", and "result" (with "images" when there are
// any) or "error" {"code", "message"}.
platform::Json BuildReplyJson(std::string_view requestId, const ToolCallResult& result);
// Exact, case-sensitive; the first match.
const ToolDefinition* FindTool(const std::vector<ToolDefinition>& tools, std::string_view name);
// Every argument passes a schema that is not an object; otherwise the object check with the path
// "arguments".
bool CheckToolArguments(const platform::Json& schema, const platform::Json& arguments,
                        std::string* error);

}  // namespace crl::automation
