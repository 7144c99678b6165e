#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace crl::automation {

// An image that belongs to a successful answer: the encoded file (PNG, JPEG), carried in the
// reply as Base64.
struct ToolImage {
  std::string mimeType;
  std::vector<std::uint8_t> data;
};

// What every automation tool answers with: a success with a JSON value and optional images, or a
// failure with a snake_case code and one complete sentence.
struct ToolCallResult {
  bool ok = false;
  platform::Json result = platform::Json::MakeObject();
  std::string errorCode;
  std::string errorMessage;
  std::vector<ToolImage> images;

  // Any JSON kind is legal; handlers pass objects.
  static ToolCallResult Success(platform::Json value);
  static ToolCallResult Failure(std::string code, std::string message);
};

// The answer of the first step of a prepared tool: an opaque state that the interface thread
// commits, or an immediate result, which wins.
struct PreparedToolCall {
  std::shared_ptr<void> state;
  std::optional<ToolCallResult> result;
};

// A cheap, copyable handle through which a deferred tool answers later, from any thread. Only the
// first completion of a live call counts; one that comes after the host gave up (deadline,
// disconnected client, shutdown) is dropped silently.
class DeferredReply {
 public:
  struct State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> claimed{false};
    std::atomic<bool> completed{false};
    std::mutex mutex;  // guards result
    std::optional<ToolCallResult> result;
  };

  DeferredReply() = default;
  explicit DeferredReply(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // True without a state or once the host no longer waits; work holding the reply polls this and
  // abandons itself when it turns true.
  bool IsCancelled() const;
  void Complete(ToolCallResult result) const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace crl::automation
