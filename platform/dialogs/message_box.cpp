#include "platform/dialogs/message_box.h"

#include <mutex>
#include <utility>

namespace crl::platform {
namespace {

struct BackendSlot {
  std::mutex mutex;
  std::shared_ptr<MessageBoxBackend> backend = std::make_shared<UnavailableMessageBoxBackend>();
};

BackendSlot& Slot() {
  static BackendSlot slot;
  return slot;
}

}  // namespace

std::vector<MessageBoxResult> MessageBoxButtonResults(MessageBoxButtons buttons) {
  using R = MessageBoxResult;
  switch (buttons) {
    case MessageBoxButtons::Ok:
      return {R::Ok};
    case MessageBoxButtons::YesNo:
      return {R::Yes, R::No};
    case MessageBoxButtons::YesNoCancel:
      return {R::Yes, R::No, R::Cancel};
    case MessageBoxButtons::OkCancel:
      return {R::Ok, R::Cancel};
  }
  return {};
}

MessageBoxLayout LayOutMessageBox(const MessageBoxRequest& request) {
  MessageBoxLayout layout;
  layout.results = MessageBoxButtonResults(request.buttons);
  const bool knownSet = !layout.results.empty();
  if (!knownSet) layout.results = {MessageBoxResult::Ok};

  if (knownSet && request.buttonLabels.size() >= layout.results.size()) {
    layout.labels.assign(request.buttonLabels.begin(),
                         request.buttonLabels.begin() + layout.results.size());
  }

  if (request.defaultButton > 0 &&
      static_cast<std::size_t>(request.defaultButton) < layout.results.size()) {
    layout.defaultButton = static_cast<std::size_t>(request.defaultButton);
  }

  const bool okOnly = request.buttons == MessageBoxButtons::Ok || !knownSet;
  layout.dismissResult = okOnly ? MessageBoxResult::Ok : MessageBoxResult::Cancel;
  return layout;
}

MessageBoxResult UnavailableMessageBoxBackend::Show(NativeWindowHandle, const MessageBoxRequest&) {
  return MessageBoxResult::None;
}

std::shared_ptr<MessageBoxBackend> SetMessageBoxBackend(
    std::shared_ptr<MessageBoxBackend> backend) {
  if (!backend) backend = std::make_shared<UnavailableMessageBoxBackend>();
  BackendSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return std::exchange(slot.backend, std::move(backend));
}

MessageBoxResult ShowMessageBox(NativeWindowHandle owner, const MessageBoxRequest& request) {
  std::shared_ptr<MessageBoxBackend> backend;
  {
    BackendSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    backend = slot.backend;
  }
  // Shown outside the lock: a modal box may wait for the user for as long as it likes, and
  // another thread may swap the backend meanwhile without waiting for it.
  return backend->Show(owner, request);
}

void ShowAlert(NativeWindowHandle owner, std::u16string title, std::u16string text,
               MessageBoxIcon icon) {
  MessageBoxRequest request;
  request.title = std::move(title);
  request.text = std::move(text);
  request.buttons = MessageBoxButtons::Ok;
  request.icon = icon;
  request.defaultButton = 0;
  ShowMessageBox(owner, request);
}

}  // namespace crl::platform
