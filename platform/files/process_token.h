#pragma once

#include <string>

namespace crl::platform {

// Eight lower-case hexadecimal digits that tell this process's temporary and unique file names
// from every other process's. Fixed for the life of the process; a child made by fork gets a
// token of its own, so it never writes to its parent's temporary names.
const std::u16string& ProcessToken();

}  // namespace crl::platform
