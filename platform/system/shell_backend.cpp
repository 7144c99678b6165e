#include "platform/system/shell_backend.h"

#include <mutex>

namespace crl::platform {
namespace {

std::mutex backendMutex;

std::shared_ptr<ShellBackend>& InstalledBackend() {
  static std::shared_ptr<ShellBackend> backend = MakeDesktopShellBackend();
  return backend;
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
  if (!backend) backend = std::make_shared<UnavailableShellBackend>();
  std::lock_guard lock(backendMutex);
  std::swap(InstalledBackend(), backend);
  return backend;
}

std::shared_ptr<ShellBackend> CurrentShellBackend() {
  std::lock_guard lock(backendMutex);
  return InstalledBackend();
}

}  // namespace crl::platform
