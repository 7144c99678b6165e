#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// File lists as other programs exchange them: text/uri-list (RFC 2483) and GNOME's
// x-special/gnome-copied-files. Paths are UTF-8.

// The local path named by a file URI ("file:///a%20b", "file://localhost/a", "file:/a", or
// "file://" and this machine's host name). None for another scheme or host, a malformed escape,
// and a path that cannot name a file here: relative, holding a NUL byte, or not valid UTF-8
// (it could not survive conversion to UTF-16). A query or fragment ends the path.
std::optional<std::string> LocalPathFromFileUri(std::string_view uri);

// "file://" and the path with every byte but "/" and the unreserved characters percent-encoded.
std::string FileUriFromPath(std::string_view absolutePath);

// The local paths of a text/uri-list in order. Lines may end in CR LF or LF alone; blank lines,
// comment lines ("#") and URIs that name no local file are skipped.
std::vector<std::string> LocalPathsFromUriList(std::string_view list);

// One file URI a line, each line ended by CR LF.
std::string UriListFromPaths(std::span<const std::string> absolutePaths);

// The local paths of an x-special/gnome-copied-files text: an optional first line "copy" or
// "cut", then one URI a line.
std::vector<std::string> LocalPathsFromGnomeCopiedFiles(std::string_view text);

// "copy", then one file URI a line, lines separated by LF and no line end after the last.
std::string GnomeCopiedFilesFromPaths(std::span<const std::string> absolutePaths);

}  // namespace crl::platform
