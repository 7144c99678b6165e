#include "platform/notifications/desktop_notifier.h"

#include <utility>

#include "platform/identity/app_identity.h"
#include "platform/language/translate.h"
#include "platform/notifications/window_activation.h"

namespace crl::platform {
namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

std::u16string CutToUnits(std::u16string text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  std::size_t length = maxUnits;
  // Half a pair would reach the server as a replacement character.
  if (length > 0 && IsHighSurrogate(text[length - 1])) --length;
  text.resize(length);
  return text;
}

}  // namespace

DesktopNotifier::~DesktopNotifier() {
  Remove();
}

void DesktopNotifier::AttachWindow(NativeWindowHandle window) {
  if (window == window_) return;
  Remove();
  window_ = window;
}

bool DesktopNotifier::IsAvailable() const {
  return window_ != kNoOwnerWindow && CurrentWindowActivationBackend()->IsWindow(window_);
}

bool DesktopNotifier::Show(std::u16string title, std::u16string message) {
  const std::u16string translatedTitle = Translate(title);
  const std::u16string translatedMessage = Translate(message);
  if (translatedTitle.empty() || translatedMessage.empty()) return false;
  if (!IsAvailable()) return false;

  // A notification on show is replaced in place, through the backend that showed it.
  std::shared_ptr<NotificationBackend> backend =
      shownId_ != 0 ? backend_ : CurrentNotificationBackend();
  NotificationRequest request;
  request.appName = crl::ui::CurrentAppIdentity().displayName;
  request.title = CutToUnits(translatedTitle, kNotificationTitleMaxUnits);
  request.message = CutToUnits(translatedMessage, kNotificationMessageMaxUnits);
  request.replaces = shownId_;
  request.timeoutMs = kNotificationTimeoutMs;
  const std::optional<NotificationId> id = backend->Notify(request);
  if (!id) {
    Remove();
    return false;
  }
  backend_ = std::move(backend);
  shownId_ = *id;
  remainingSeconds_ = kNotificationLifetimeSeconds;
  return true;
}

void DesktopNotifier::Tick(double elapsedSeconds) {
  HandleEvents();
  if (window_ != kNoOwnerWindow && !CurrentWindowActivationBackend()->IsWindow(window_)) {
    // The window went away without being detached.
    Detach();
    return;
  }
  if (shownId_ == 0 || remainingSeconds_ <= 0.0) return;
  remainingSeconds_ -= elapsedSeconds > 0.0 ? elapsedSeconds : 0.0;
  if (remainingSeconds_ <= 0.0) Remove();
}

void DesktopNotifier::HandleEvents() {
  if (!backend_) return;
  for (const NotificationEvent& event : backend_->TakeEvents()) {
    // Events of notifications this one replaced, or of ones already taken away, are stale.
    if (shownId_ == 0 || event.id != shownId_) continue;
    if (event.kind == NotificationEvent::Kind::kClicked) {
      OnClicked();
    } else {
      // The server has already taken it off the screen.
      shownId_ = 0;
      remainingSeconds_ = 0.0;
    }
  }
}

void DesktopNotifier::OnClicked() {
  const std::shared_ptr<WindowActivationBackend> windows = CurrentWindowActivationBackend();
  if (window_ != kNoOwnerWindow && windows->IsWindow(window_)) {
    if (windows->IsMinimised(window_)) windows->Restore(window_);
    windows->BringToFront(window_);
  }
  Remove();
}

void DesktopNotifier::Remove() {
  if (shownId_ != 0 && backend_) backend_->Close(shownId_);
  shownId_ = 0;
  remainingSeconds_ = 0.0;
}

void DesktopNotifier::Detach() {
  Remove();
  window_ = kNoOwnerWindow;
}

}  // namespace crl::platform
