#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// The normalised form of a relative UTF-8 path: segments joined by single "/", with empty
// and "." segments dropped and each ".." removing the segment kept before it (or dropped when
// there is none). Only "/" separates; a backslash is an ordinary character of a name.
// Letter case is kept: two names that differ only in case are two different files.
std::string NormalizeRelativePath(std::string_view path);

// A stable key for a path under some root: the lowercase hexadecimal SHA-256 (64 characters)
// of the prefix, a line feed and the normalised relative path. Paths that normalise alike
// under equal prefixes give equal keys.
std::string RelativePathKey(std::string_view prefix, std::string_view relativePath);

}  // namespace crl::platform
