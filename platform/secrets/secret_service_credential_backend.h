#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secrets/credential_store.h"

namespace crl::platform {

// How long reaching the session bus may take; a local bus answers in a few milliseconds, so
// anything slower is a bus that is not there.
inline constexpr std::chrono::milliseconds kSessionBusConnectDeadline{500};
// How long one whole request may take, connecting included.
inline constexpr std::chrono::milliseconds kSecretServiceRequestDeadline{5000};

// The freedesktop Secret Service (GNOME Keyring, KWallet, KeePassXC and others) on the session
// bus named by DBUS_SESSION_BUS_ADDRESS, through libsecret. Each credential is one item of the
// default collection, found by its target name and user name. Without that variable (or with an
// address that would autolaunch a bus) it answers at once as a store that cannot be reached, and
// every request ends by its deadline whatever the bus does. It never asks the user anything: a
// locked keyring reads as no credential and refuses writes. libsecret talks over the process's
// shared session bus connection; this backend switches off GLib's habit of ending the process
// when that connection's bus goes away.
class SecretServiceCredentialBackend final : public CredentialBackend {
 public:
  // True when a Secret Service answers on the session bus now.
  static bool IsReachable();

  std::optional<std::string> Read(std::u16string_view targetName) override;
  bool Write(std::u16string_view targetName, std::string_view secret) override;
};

}  // namespace crl::platform
