#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <string>

namespace crl::platform {

enum class BusKind { kSystem, kSession };

// How long a caller waits for a whole bus request (connecting included) before it counts as
// unanswered, and the reply time-out of a single call within it.
inline constexpr std::chrono::milliseconds kBusRequestDeadline{2000};
inline constexpr int kBusCallTimeoutMs = 1500;

// The bus's address, or empty when there is no bus to reach: DBUS_SYSTEM_BUS_ADDRESS or
// DBUS_SESSION_BUS_ADDRESS when set, else the standard socket when it exists. The session bus
// is never autolaunched, which would start a daemon on behalf of a caller that only asked.
std::string BusAddress(BusKind kind);

struct BusConnectionCloser {
  void operator()(GDBusConnection* connection) const;
};
using BusConnection = std::unique_ptr<GDBusConnection, BusConnectionCloser>;

// A private connection of our own. The shared GLib connections are not used: GLib ends the whole
// process when one of them loses its bus. Null when the bus cannot be reached. Blocks until the
// bus answers, so callers run it under RunWithDeadline.
BusConnection ConnectToBus(BusKind kind);

}  // namespace crl::platform
