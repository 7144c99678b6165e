#pragma once

#include <filesystem>
#include <string_view>

namespace crl::platform {

// The user's desktop folder: XDG_DESKTOP_DIR from user-dirs.dirs in the configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), else ~/Desktop. Empty when no home folder is known.
std::filesystem::path DesktopFolder();

// The desktop folder that the text of a user-dirs.dirs file names, "$HOME" standing for `home`;
// empty when the text names none. As with xdg-user-dirs, the last valid entry counts and only
// "$HOME/..." or absolute values are valid.
std::filesystem::path DesktopFolderFromUserDirs(std::string_view text,
                                                const std::filesystem::path& home);

}  // namespace crl::platform
