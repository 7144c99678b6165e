#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace crl::platform {

// The identity of a file on disk: enough to notice that it was replaced or changed, and a key
// for cached results about it. Times are 100-nanosecond ticks since 1601-01-01 (UTC).
struct FileIdentity {
  // The file system's id (statfs f_fsid), stable when a disk is plugged in again; the device
  // number when the file system reports no id.
  std::uint64_t volume_serial = 0;
  std::int64_t size = 0;
  // 32 lower-case hex digits: the inode number, then the birth time (zeros where the file system
  // keeps none). The birth time tells a new file from an old one that had the same inode number.
  std::u16string file_id;
  std::int64_t last_write_time = 0;
  std::int64_t change_time = 0;
  // The path named a file that is not a folder and every field above could be read.
  bool valid = false;
};

// Reads the identity without opening the file (a FIFO would block an open), following symbolic
// links. A folder, a missing path and an empty path give an invalid identity.
FileIdentity QueryFileIdentity(const std::filesystem::path& path);

// Whether two identities describe the same unchanged file: volume, size, file id and both times
// equal.
bool SameUnchangedFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace crl::platform
