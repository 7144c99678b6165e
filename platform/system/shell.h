#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// The name menus and messages give the file manager ("Reveal in {0}").
std::u16string_view FileManagerName();

// Opens a file, folder or link with the program the user associated with it (xdg-open).
// A target that is neither an absolute path nor a URI is taken from the current folder. Openers
// take a single target, so non-empty `parameters` cannot be passed on and fail the call. True when
// the opener accepted the target.
bool ShellOpen(std::u16string_view file, std::u16string_view parameters);

// ShellOpen without parameters.
bool OpenWithShell(std::u16string_view target);

// Shows the file manager with the path selected (org.freedesktop.FileManager1), or, where no
// file manager offers that, opens the folder that holds it. True when the file manager or opener
// accepted the request; whether the path was found is not known here.
bool RevealInExplorer(std::u16string_view path);

// Puts an existing file or folder on the desktop's list of recent documents. Nothing happens
// for an empty path or one whose status cannot be read.
void AddToRecentDocuments(std::u16string_view path);

// Starts this program's executable again, detached, with every non-empty argument passed as one
// argument of its own. True when it started; whether the running instance then ends is up to
// the caller.
bool RelaunchSelf(const std::vector<std::u16string>& arguments);

}  // namespace crl::platform
