#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <string>

#include "platform/system/dbus_bus.h"
#include "platform/system/deadline_call.h"
#include "platform/system/power_request_backend.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// The name logind lists as the holder of the lock.
constexpr const char* kInhibitorWho = "Corlane";

// Takes a "sleep" lock in block mode: automatic suspend waits while it is held. Closing the
// descriptor that logind hands back ends the lock; -1 when the lock was not granted.
int TakeSleepInhibitor(const std::string& why) {
  BusConnection bus = ConnectToBus(BusKind::kSystem);
  if (!bus) return -1;
  GUnixFDList* descriptors = nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
      "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "sleep", kInhibitorWho, why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &descriptors, nullptr, &error);
  int fd = -1;
  if (reply != nullptr) {
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    // The list keeps its own copy; the one returned here is a close-on-exec duplicate.
    if (descriptors != nullptr) fd = g_unix_fd_list_get(descriptors, index, nullptr);
    g_variant_unref(reply);
  }
  if (descriptors != nullptr) g_object_unref(descriptors);
  if (error != nullptr) g_error_free(error);
  return fd;
}

class LogindPowerRequestBackend final : public PowerRequestBackend {
 public:
  std::optional<PowerRequestHandle> Acquire(std::u16string_view reason) override {
    std::string why = NarrowText(reason);
    const std::optional<int> fd = RunWithDeadline<int>(
        [why = std::move(why)] { return TakeSleepInhibitor(why); }, kBusRequestDeadline,
        // A lock granted after the caller gave up must not hold the machine awake.
        [](int& late) {
          if (late >= 0) ::close(late);
        });
    if (!fd || *fd < 0) return std::nullopt;
    return *fd;
  }

  bool Release(PowerRequestHandle handle) override {
    return ::close(static_cast<int>(handle)) == 0;
  }
};

}  // namespace

std::shared_ptr<PowerRequestBackend> MakeLogindPowerRequestBackend() {
  return std::make_shared<LogindPowerRequestBackend>();
}

}  // namespace crl::platform
