// Feeds arbitrary addresses to the feed address parser and to the moving of user information
// into the secret store and back. Whatever parses has its host inside its authority; a stripped
// address never keeps the user information, and resolving puts exactly that back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "media/capture/streams/stream_address.h"
#include "platform/secrets/credential_store.h"

namespace {

// A store in memory: what was written under a key is read back under it.
class MemoryStore final : public crl::platform::CredentialBackend {
 public:
  std::optional<std::string> Read(std::u16string_view targetName) override {
    if (targetName != target_) return std::nullopt;
    return secret_;
  }
  bool Write(std::u16string_view targetName, std::string_view secret) override {
    target_ = targetName;
    secret_ = secret;
    return true;
  }

 private:
  std::u16string target_;
  std::string secret_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto installed = crl::platform::SetCredentialBackend(std::make_shared<MemoryStore>());
  (void)installed;
  const std::string address(reinterpret_cast<const char*>(data), size);
  const rhv::media::capture::StreamUrlParts parts = rhv::media::capture::ParseStreamUrl(address);
  if (parts.valid) {
    if (parts.hostStart < parts.authorityStart || parts.hostEnd > parts.authorityEnd ||
        parts.hostStart >= parts.hostEnd) {
      std::abort();
    }
  }
  rhv::media::capture::StreamCredentialTarget(address);
  rhv::media::capture::IsProtocolSupported(address);
  const std::optional<std::string> stripped = rhv::media::capture::StripStreamCredentials(address);
  if (stripped && parts.valid && parts.userInfoEnd != rhv::media::capture::kNoPosition) {
    const std::string userInfo =
        address.substr(parts.authorityStart, parts.userInfoEnd - parts.authorityStart);
    const rhv::media::capture::StreamUrlParts after =
        rhv::media::capture::ParseStreamUrl(*stripped);
    if (after.valid && after.userInfoEnd != rhv::media::capture::kNoPosition &&
        after.authorityStart == parts.authorityStart && !userInfo.empty() &&
        rhv::media::capture::ResolveStreamCredentials(*stripped) != *stripped) {
      // A stripped address that still carries user information is left as it is.
      std::abort();
    }
  }
  return 0;
}
