#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/folder_grant.h"

namespace crl::platform {

// The text of a folder grants file: a header line (the identity's tag, a tab, the format number
// 1), then one line per grant: "W" or "R", a tab, the path as Base64 of its UTF-8, a tab, the
// platform data as Base64. Every line ends in a single line feed.

std::string GrantsFileHeader(std::string_view tag);

std::string FormatGrantsFile(std::string_view tag, const std::vector<FolderGrant>& grants);

// The grants of a file's bytes, in file order. Nothing when the first line is not exactly the
// header of `tag`. Lines may end in CR LF; lines that are not a well-formed grant (wrong field
// count, an access letter other than "R" or "W", bad Base64, an empty path) are skipped.
std::optional<std::vector<FolderGrant>> ParseGrantsFile(std::string_view bytes,
                                                        std::string_view tag);

}  // namespace crl::platform
