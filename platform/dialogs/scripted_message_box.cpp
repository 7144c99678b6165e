#include "platform/dialogs/scripted_message_box.h"

namespace crl::platform {

void ScriptedMessageBoxBackend::QueueAnswer(MessageBoxResult answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<ScriptedMessageBoxBackend::Call> ScriptedMessageBoxBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

MessageBoxResult ScriptedMessageBoxBackend::Show(NativeWindowHandle owner,
                                                 const MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  calls_.push_back({owner, request});
  if (answers_.empty()) return MessageBoxResult::None;
  const MessageBoxResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace crl::platform
