#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/file_chooser_backend.h"

namespace crl::platform {

// zenity's arguments (after the program) for the request. Every value is joined to its option
// with "=", so a title or path beginning with "-" stays a value.
std::vector<std::u16string> ZenityArguments(const FileChooserRequest& request);

// The paths zenity printed: one per line for kOpenFiles, otherwise the whole text without its
// final newline (a single name may itself hold a line break).
std::vector<std::filesystem::path> PathsFromZenityOutput(std::string_view output,
                                                         FileChooserKind kind);

// Shows the request with zenity and waits for the user. Nothing when zenity is not installed,
// there is no display, or it could not show its window; an empty list when the user cancelled.
std::optional<std::vector<std::filesystem::path>> ChooseWithZenity(
    const FileChooserRequest& request);

}  // namespace crl::platform
