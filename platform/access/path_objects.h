#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// What the file system says about UTF-16 path texts. Symbolic links are followed throughout.

// True when the status of the path can be read, whatever kind of object stands there. A broken
// link and every status error count as not existing.
bool PathExists(std::u16string_view path);

// The final path of the object: absolute, links resolved. Empty when it cannot be found.
std::u16string CanonicalPathForm(std::u16string_view path);

enum class SameObjectResult {
  kSame,
  kDifferent,
  kError,  // either path is missing or its status cannot be read
};

// Compares the objects the two paths lead to by device and inode number (at one moment no two
// live objects share them).
SameObjectResult TestSameObject(std::u16string_view a, std::u16string_view b);

}  // namespace crl::platform
