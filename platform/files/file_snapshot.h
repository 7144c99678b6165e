#pragma once

#include <filesystem>

#include "platform/files/file_identity.h"

namespace crl::platform {

// The state of a path at one moment, taken to notice whether anything happened to it since.
struct FileSnapshot {
  bool ok = false;        // the state could be read
  bool exists = false;    // something stands at the path (links followed)
  FileIdentity identity;  // meaningful only when exists is true

  // A folder, or anything whose identity cannot be read, gives ok false.
  static FileSnapshot Take(const std::filesystem::path& path);

  // Both readable, and either both absent or both the same unchanged file.
  bool SameAs(const FileSnapshot& other) const;
};

}  // namespace crl::platform
