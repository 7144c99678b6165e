#include "automation/results/tool_result.h"

namespace crl::automation {

ToolCallResult ToolCallResult::Success(platform::Json value) {
  ToolCallResult answer;
  answer.ok = true;
  answer.result = std::move(value);
  return answer;
}

ToolCallResult ToolCallResult::Failure(std::string code, std::string message) {
  ToolCallResult answer;
  answer.errorCode = std::move(code);
  answer.errorMessage = std::move(message);
  return answer;
}

bool DeferredReply::IsCancelled() const {
  return !state_ || state_->cancelled.load();
}

void DeferredReply::Complete(ToolCallResult result) const {
  if (!state_ || state_->cancelled.load()) return;
  if (state_->claimed.exchange(true)) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->result = std::move(result);
  }
  state_->completed.store(true, std::memory_order_release);
}

}  // namespace crl::automation
