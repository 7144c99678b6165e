#include "platform/files/file_snapshot.h"

namespace crl::platform {

FileSnapshot FileSnapshot::Take(const std::filesystem::path& path) {
  FileSnapshot snapshot;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    snapshot.ok = true;
    return snapshot;
  }
  if (ec) return snapshot;
  snapshot.exists = true;
  snapshot.identity = QueryFileIdentity(path);
  snapshot.ok = snapshot.identity.valid;
  return snapshot;
}

bool FileSnapshot::SameAs(const FileSnapshot& other) const {
  if (!ok || !other.ok || exists != other.exists) return false;
  return !exists || SameUnchangedFile(identity, other.identity);
}

}  // namespace crl::platform
