#include "platform/secrets/credential_store.h"

#include <utility>

#include "platform/secrets/secret_service_credential_backend.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

BackendSlot<CredentialBackend>& CredentialBackendSlot() {
  static BackendSlot<CredentialBackend> slot([] { return std::shared_ptr<CredentialBackend>(std::make_shared<SecretServiceCredentialBackend>()); });
  return slot;
}

std::shared_ptr<CredentialBackend> CurrentBackend() {
  return CredentialBackendSlot().Current();
}

}  // namespace

std::optional<std::string> UnavailableCredentialBackend::Read(std::u16string_view) {
  return std::nullopt;
}

bool UnavailableCredentialBackend::Write(std::u16string_view, std::string_view) {
  return false;
}

std::shared_ptr<CredentialBackend> SetCredentialBackend(
    std::shared_ptr<CredentialBackend> backend) {
  return CredentialBackendSlot().Replace(std::move(backend), std::make_shared<SecretServiceCredentialBackend>());
}

std::u16string CredentialTargetName(std::string_view key) {
  std::u16string name(kCredentialTargetPrefix);
  name += WidenText(key);
  return name;
}

std::optional<std::string> ReadCredential(std::string_view key) {
  if (key.empty()) return std::nullopt;
  // Called outside the slot's lock: the store may take a while to answer, and another thread
  // may swap the backend meanwhile without waiting for it.
  return CurrentBackend()->Read(CredentialTargetName(key));
}

bool WriteCredential(std::string_view key, std::string_view secret) {
  if (key.empty()) return false;
  return CurrentBackend()->Write(CredentialTargetName(key), secret);
}

}  // namespace crl::platform
