#include "platform/clipboard/clipboard_backend.h"

#include <utility>

#include "platform/clipboard/in_process_clipboard.h"
#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

BackendSlot<ClipboardBackend>& ClipboardBackendSlot() {
  static BackendSlot<ClipboardBackend> slot([] { return std::shared_ptr<ClipboardBackend>(std::make_shared<InProcessClipboard>()); });
  return slot;
}

}  // namespace

std::shared_ptr<ClipboardBackend> SetClipboardBackend(std::shared_ptr<ClipboardBackend> backend) {
  return ClipboardBackendSlot().Replace(std::move(backend), std::make_shared<InProcessClipboard>());
}

std::shared_ptr<ClipboardBackend> CurrentClipboardBackend() {
  return ClipboardBackendSlot().Current();
}

}  // namespace crl::platform
