#include "platform/dialogs/message_box.h"

#include <utility>

#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

BackendSlot<MessageBoxBackend>& MessageBoxBackendSlot() {
  static BackendSlot<MessageBoxBackend> slot(
      [] { return std::shared_ptr<MessageBoxBackend>(std::make_shared<UnavailableMessageBoxBackend>()); });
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
  return MessageBoxBackendSlot().Replace(std::move(backend),
                                         std::make_shared<UnavailableMessageBoxBackend>());
}

MessageBoxResult ShowMessageBox(NativeWindowHandle owner, const MessageBoxRequest& request) {
  const std::shared_ptr<MessageBoxBackend> backend = MessageBoxBackendSlot().Current();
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
