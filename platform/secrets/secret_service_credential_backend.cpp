#include "platform/secrets/secret_service_credential_backend.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/secrets/credential_schema.h"
#include "platform/secrets/glib_async_runner.h"
#include "platform/secrets/refusing_secret_service.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr char kSecretContentType[] = "application/octet-stream";

using Clock = GLibAsyncRunner::Clock;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

std::optional<std::string> SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return std::nullopt;
  const std::string_view text(address);
  // GLib would start a bus daemon for such an address, on behalf of a caller that only asked.
  if (text.find("autolaunch:") != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

// One request: a private connection to the session bus and a Secret Service proxy on it, both
// gone when the request ends.
class SecretServiceRequest {
 public:
  SecretServiceRequest() : deadline_(Clock::now() + kSecretServiceRequestDeadline) {}

  // False when no Secret Service could be reached before the deadlines.
  bool Open() {
    if (!SessionBusAddress()) return false;
    GError* error = nullptr;

    // libsecret only speaks over the process's shared session bus connection. Reaching for it
    // here, under a short deadline, means libsecret finds it ready and never connects itself
    // (which could hang on a bus that accepts but never answers).
    const auto connectDeadline = std::min(deadline_, Clock::now() + kSessionBusConnectDeadline);
    auto connected = runner_.Run(
        [&](GAsyncReadyCallback callback, gpointer userData) {
          g_bus_get(G_BUS_TYPE_SESSION, runner_.Cancellable(), callback, userData);
        },
        connectDeadline);
    bus_.reset(g_bus_get_finish(connected.get(), &error));
    g_clear_error(&error);
    if (!bus_ || g_dbus_connection_is_closed(bus_.get())) return false;
    // GLib would end the whole process with SIGTERM when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);

    auto opened = Run([&](GAsyncReadyCallback callback, gpointer userData) {
      secret_service_open(RefusingSecretServiceType(), nullptr, SECRET_SERVICE_NONE,
                          runner_.Cancellable(), callback, userData);
    });
    service_.reset(secret_service_open_finish(opened.get(), &error));
    g_clear_error(&error);
    return service_ != nullptr;
  }

  SecretService* Service() const { return service_.get(); }
  GCancellable* Cancellable() const { return runner_.Cancellable(); }

  GObjectPtr<GAsyncResult> Run(const GLibAsyncRunner::Start& start) {
    return runner_.Run(start, deadline_);
  }

 private:
  // Declared first so that it outlives the objects whose operations it runs.
  GLibAsyncRunner runner_;
  Clock::time_point deadline_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<SecretService> service_;
};

std::unique_ptr<GHashTable, HashTableUnref> Attributes(const std::string& targetName,
                                                       const std::string& userName) {
  return std::unique_ptr<GHashTable, HashTableUnref>(
      secret_attributes_build(CredentialSchema(), kCredentialTargetAttribute, targetName.c_str(),
                              kCredentialUserAttribute, userName.c_str(), nullptr));
}

}  // namespace

bool SecretServiceCredentialBackend::IsReachable() {
  SecretServiceRequest request;
  if (!request.Open()) return false;
  auto result = request.Run([&](GAsyncReadyCallback callback, gpointer userData) {
    secret_service_ensure_session(request.Service(), request.Cancellable(), callback, userData);
  });
  GError* error = nullptr;
  const bool ready = secret_service_ensure_session_finish(request.Service(), result.get(), &error);
  g_clear_error(&error);
  return ready;
}

std::optional<std::string> SecretServiceCredentialBackend::Read(std::u16string_view targetName) {
  SecretServiceRequest request;
  if (!request.Open()) return std::nullopt;
  const auto attributes = Attributes(NarrowText(targetName), NarrowText(kCredentialUserName));
  if (!attributes) return std::nullopt;

  // Locked items are left locked: unlocking one would ask the user.
  auto result = request.Run([&](GAsyncReadyCallback callback, gpointer userData) {
    secret_service_search(request.Service(), CredentialSchema(), attributes.get(),
                          SECRET_SEARCH_LOAD_SECRETS, request.Cancellable(), callback, userData);
  });
  GError* error = nullptr;
  GList* items = secret_service_search_finish(request.Service(), result.get(), &error);
  g_clear_error(&error);
  if (items == nullptr) return std::nullopt;

  std::optional<std::string> secret;
  const std::unique_ptr<SecretValue, SecretValueUnref> value(
      secret_item_get_secret(SECRET_ITEM(items->data)));
  if (value) {
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    secret.emplace(length == 0 ? std::string() : std::string(bytes, length));
  }
  g_list_free_full(items, g_object_unref);
  return secret;
}

bool SecretServiceCredentialBackend::Write(std::u16string_view targetName,
                                           std::string_view secret) {
  SecretServiceRequest request;
  if (!request.Open()) return false;
  const std::string target = NarrowText(targetName);
  const auto attributes = Attributes(target, NarrowText(kCredentialUserName));
  const std::unique_ptr<SecretValue, SecretValueUnref> value(secret_value_new(
      secret.empty() ? "" : secret.data(), static_cast<gssize>(secret.size()), kSecretContentType));
  if (!attributes || !value) return false;

  auto result = request.Run([&](GAsyncReadyCallback callback, gpointer userData) {
    secret_service_store(request.Service(), CredentialSchema(), attributes.get(),
                         SECRET_COLLECTION_DEFAULT, target.c_str(), value.get(),
                         request.Cancellable(), callback, userData);
  });
  GError* error = nullptr;
  const bool stored = secret_service_store_finish(request.Service(), result.get(), &error);
  g_clear_error(&error);
  return stored;
}

}  // namespace crl::platform
