#include "platform/system/shell_backend.h"

#include <utility>

#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

BackendSlot<ShellBackend>& ShellBackendSlot() {
  static BackendSlot<ShellBackend> slot(
      [] { return std::shared_ptr<ShellBackend>(MakeDesktopShellBackend()); });
  return slot;
}

}  // namespace

bool UnavailableShellBackend::Launch(const std::vector<std::string>&, ShellLaunchKind) {
  return false;
}

bool UnavailableShellBackend::ShowItems(const std::vector<std::string>&) {
  return false;
}

void UnavailableShellBackend::AddRecentDocument(const std::filesystem::path&) {}

std::shared_ptr<ShellBackend> SetShellBackend(std::shared_ptr<ShellBackend> backend) {
  return ShellBackendSlot().Replace(std::move(backend),
                                    std::make_shared<UnavailableShellBackend>());
}

std::shared_ptr<ShellBackend> CurrentShellBackend() {
  return ShellBackendSlot().Current();
}

}  // namespace crl::platform
