#include "platform/clipboard/clipboard_backend.h"

#include <mutex>
#include <utility>

#include "platform/clipboard/in_process_clipboard.h"

namespace crl::platform {
namespace {

struct BackendSlot {
  std::mutex mutex;
  std::shared_ptr<ClipboardBackend> backend = std::make_shared<InProcessClipboard>();
};

BackendSlot& Slot() {
  static BackendSlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<ClipboardBackend> SetClipboardBackend(std::shared_ptr<ClipboardBackend> backend) {
  if (!backend) backend = std::make_shared<InProcessClipboard>();
  BackendSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return std::exchange(slot.backend, std::move(backend));
}

std::shared_ptr<ClipboardBackend> CurrentClipboardBackend() {
  BackendSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return slot.backend;
}

}  // namespace crl::platform
