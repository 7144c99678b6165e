#include <gio/gio.h>

#include <chrono>

#include "platform/system/dbus_bus.h"
#include "platform/system/deadline_call.h"
#include "platform/system/detached_process.h"
#include "platform/system/recent_documents.h"
#include "platform/system/shell_backend.h"

namespace crl::platform {
namespace {

// How long an opener has to report failure. Openers hand the target on and end at once on most
// desktops; one still running after this is showing the target itself.
constexpr std::chrono::milliseconds kOpenerVerdictWait{1000};

bool CallShowItems(const std::vector<std::string>& uris) {
  BusConnection bus = ConnectToBus(BusKind::kSession);
  if (!bus) return false;
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const std::string& uri : uris)
    g_variant_builder_add(&list, "s", uri.c_str());
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
  // Without a file manager the bus says so at once; a file manager that is slow to reply has
  // the request and is starting.
  const bool delivered =
      reply != nullptr || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
  if (reply != nullptr) g_variant_unref(reply);
  if (error != nullptr) g_error_free(error);
  return delivered;
}

class DesktopShellBackend final : public ShellBackend {
 public:
  bool Launch(const std::vector<std::string>& argv, ShellLaunchKind kind) override {
    if (kind == ShellLaunchKind::kProgram) {
      return StartDetachedProcess(argv, std::chrono::milliseconds(0)).started;
    }
    const DetachedStart start = StartDetachedProcess(argv, kOpenerVerdictWait);
    return start.started && start.exitCode.value_or(0) == 0;
  }

  bool ShowItems(const std::vector<std::string>& uris) override {
    return RunWithDeadline<bool>([uris] { return CallShowItems(uris); }, kBusRequestDeadline)
        .value_or(false);
  }

  void AddRecentDocument(const std::filesystem::path& path) override {
    AddToRecentDocumentsFile(RecentDocumentsFile(), path, CurrentRecentApplication());
  }
};

}  // namespace

std::shared_ptr<ShellBackend> MakeDesktopShellBackend() {
  return std::make_shared<DesktopShellBackend>();
}

}  // namespace crl::platform
