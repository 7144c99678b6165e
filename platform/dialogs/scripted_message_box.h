#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/dialogs/message_box.h"

namespace crl::platform {

// A message box for tests: records every request and answers from a queue of prepared answers.
// Once the queue is empty it answers None, as a box that could not be shown does.
class ScriptedMessageBoxBackend final : public MessageBoxBackend {
 public:
  struct Call {
    NativeWindowHandle owner = kNoOwnerWindow;
    MessageBoxRequest request;
  };

  void QueueAnswer(MessageBoxResult answer);
  std::vector<Call> Calls() const;

  MessageBoxResult Show(NativeWindowHandle owner, const MessageBoxRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::deque<MessageBoxResult> answers_;
  std::vector<Call> calls_;
};

}  // namespace crl::platform
