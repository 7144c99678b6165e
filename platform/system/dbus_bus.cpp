#include "platform/system/dbus_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace crl::platform {
namespace {

bool IsSocket(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string SocketAddress(const std::string& path) {
  return IsSocket(path) ? "unix:path=" + path : std::string();
}

}  // namespace

std::string BusAddress(BusKind kind) {
  const char* variable =
      kind == BusKind::kSystem ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS";
  if (const char* address = std::getenv(variable); address != nullptr && *address != '\0') {
    return address;
  }
  if (kind == BusKind::kSystem) return SocketAddress("/run/dbus/system_bus_socket");
  return SocketAddress("/run/user/" + std::to_string(::getuid()) + "/bus");
}

void BusConnectionCloser::operator()(GDBusConnection* connection) const {
  if (connection == nullptr) return;
  g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
  g_object_unref(connection);
}

BusConnection ConnectToBus(BusKind kind) {
  const std::string address = BusAddress(kind);
  if (address.empty()) return nullptr;
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return BusConnection(connection);
}

}  // namespace crl::platform
