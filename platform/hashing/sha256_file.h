#pragma once

#include <optional>
#include <string_view>

#include "platform/hashing/sha256.h"

namespace crl::platform {

// The SHA-256 of a regular file's whole content, read in 1 MiB blocks through one buffer, so
// large media files are never held in memory. No value when the path does not name a regular
// file that can be opened, or when a read fails before the end of the file. Other processes
// may go on reading and writing the file meanwhile.
std::optional<Sha256Digest> Sha256File(std::u16string_view path);

}  // namespace crl::platform
