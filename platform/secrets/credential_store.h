#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace crl::platform {

// Secrets that must outlive the run but never enter the programs' own files, kept in the
// signed-in user's secret store under a target name made from a fixed prefix and the caller's
// key. One secret per target name; writing again replaces it.

inline constexpr std::u16string_view kCredentialTargetPrefix = u"Corlane/";
// The user name stored with every credential.
inline constexpr std::u16string_view kCredentialUserName = u"Corlane";

// Where credentials are kept. Implementations keep no state between calls that the caller can
// see, may be called from any thread, and never log, show or copy a secret anywhere else.
class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;
  // The stored secret, or none when there is none or the store cannot be read.
  virtual std::optional<std::string> Read(std::u16string_view targetName) = 0;
  // Stores or replaces the secret; false when the store refused it or cannot be reached.
  virtual bool Write(std::u16string_view targetName, std::string_view secret) = 0;
};

// No store at all: nothing is found and nothing can be stored.
class UnavailableCredentialBackend final : public CredentialBackend {
 public:
  std::optional<std::string> Read(std::u16string_view targetName) override;
  bool Write(std::u16string_view targetName, std::string_view secret) override;
};

// Installs the process-wide backend and returns the previous one so that callers (tests above
// all) can put it back. A null backend installs the Secret Service one, which is also the
// backend until another is installed.
std::shared_ptr<CredentialBackend> SetCredentialBackend(std::shared_ptr<CredentialBackend> backend);

// "Corlane/" followed by the key.
std::u16string CredentialTargetName(std::string_view key);

// The secret stored under the key, which may be empty; none for an empty key, a key never
// written, or a store that cannot be read.
std::optional<std::string> ReadCredential(std::string_view key);

// Stores the secret bytes unchanged (any length, 0 included). False for an empty key and when
// the store refuses or cannot be reached.
bool WriteCredential(std::string_view key, std::string_view secret);

}  // namespace crl::platform
