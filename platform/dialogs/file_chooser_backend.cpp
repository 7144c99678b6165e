#include "platform/dialogs/file_chooser_backend.h"

#include <utility>

#include "platform/dialogs/portal_file_chooser.h"
#include "platform/dialogs/zenity_file_chooser.h"
#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

class DesktopFileChooserBackend final : public FileChooserBackend {
 public:
  explicit DesktopFileChooserBackend(std::shared_ptr<FileChooserBackend> fallback)
      : fallback_(std::move(fallback)) {}

  // A chooser that was shown ends the search, whatever the user did: a cancel in the portal's
  // dialog must not bring up zenity's.
  std::vector<std::filesystem::path> Choose(const FileChooserRequest& request) override {
    if (auto chosen = ChooseWithPortal(request)) return std::move(*chosen);
    if (auto chosen = ChooseWithZenity(request)) return std::move(*chosen);
    if (fallback_) return fallback_->Choose(request);
    return {};
  }

 private:
  std::shared_ptr<FileChooserBackend> fallback_;
};

BackendSlot<FileChooserBackend>& FileChooserBackendSlot() {
  static BackendSlot<FileChooserBackend> slot([] { return MakeDesktopFileChooserBackend(); });
  return slot;
}

}  // namespace

std::vector<std::filesystem::path> UnavailableFileChooserBackend::Choose(
    const FileChooserRequest&) {
  return {};
}

std::shared_ptr<FileChooserBackend> MakeDesktopFileChooserBackend(
    std::shared_ptr<FileChooserBackend> fallback) {
  return std::make_shared<DesktopFileChooserBackend>(std::move(fallback));
}

std::shared_ptr<FileChooserBackend> SetFileChooserBackend(
    std::shared_ptr<FileChooserBackend> backend) {
  return FileChooserBackendSlot().Replace(std::move(backend),
                                          std::make_shared<UnavailableFileChooserBackend>());
}

std::shared_ptr<FileChooserBackend> CurrentFileChooserBackend() {
  return FileChooserBackendSlot().Current();
}

}  // namespace crl::platform
