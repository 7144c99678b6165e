#pragma once

#include <filesystem>
#include <optional>

namespace crl::platform {

// Where the program's files live, derived from the application identity.
struct AppFolderPaths {
  std::filesystem::path dataDir;
  std::filesystem::path cacheDir;
  // Private (mode 0700) folder for large temporary files, under the user's cache folder.
  std::filesystem::path tempDir;
  std::filesystem::path programDir;
  std::filesystem::path libraryFile;
  std::filesystem::path settingsFile;
  std::filesystem::path workspacesFile;
  // Always the same path as workspacesFile: layouts and workspaces share one file.
  std::filesystem::path layoutFile;
  std::filesystem::path folderAccessFile;
  std::filesystem::path startupLogFile;
  std::filesystem::path autosaveDir;
  std::filesystem::path peaksDir;
  std::filesystem::path filmstripsDir;
  std::filesystem::path proxiesDir;
  std::filesystem::path previewsDir;
};

// Forms every path and makes every folder that must exist; nothing when any of that fails, so a
// caller gets a complete, usable set or knows that the data folder is unavailable. Computed afresh
// on every call. The data folder is $<APPNAME>_DATA_DIR when set and not empty (used as given),
// else $XDG_DATA_HOME/<appName> (default ~/.local/share/<appName>); the temporary folder is
// $XDG_CACHE_HOME/<appName>/tmp (default ~/.cache/<appName>/tmp). Folders made here are refused
// when something other than our own directory stands in their place.
std::optional<AppFolderPaths> AppDataFolders();

// The user's Videos folder from the XDG user-dirs configuration, else the home folder joined with
// "Videos" (neither checked nor created), else an empty path.
std::filesystem::path VideosFolder();

}  // namespace crl::platform
