#include "platform/identity/app_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/identity/app_identity.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> NonEmptyEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A relative value would make the folder depend on the working directory; the XDG rules say to
// ignore it, and the same holds for HOME.
std::optional<fs::path> AbsoluteEnvPath(const char* name) {
  auto value = NonEmptyEnv(name);
  if (!value || (*value)[0] != '/') return std::nullopt;
  return fs::path(*value);
}

std::optional<fs::path> HomeFolder() {
  if (auto home = AbsoluteEnvPath("HOME")) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] != '/') {
    return std::nullopt;
  }
  return fs::path(entry.pw_dir);
}

std::optional<fs::path> XdgBaseFolder(const char* variable, const char* underHome) {
  if (auto base = AbsoluteEnvPath(variable)) return base;
  auto home = HomeFolder();
  if (!home) return std::nullopt;
  return *home / underHome;
}

// Upper-cased one unit at a time, independent of the user's locale.
std::string DataDirVariableName(std::u16string_view appName) {
  std::u16string upper(appName);
  for (char16_t& unit : upper)
    unit = UpperCaseUnit(unit);
  return NarrowText(upper) + "_DATA_DIR";
}

std::optional<fs::path> ProgramFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return program.parent_path();
}

// Like create_directories, but every folder made is private to the user from the start. Existing
// components are followed, so a user's own symbolic links above our folders keep working.
bool MakeFolders(const fs::path& path) {
  fs::path prefix;
  for (const fs::path& part : path) {
    if (part.empty()) continue;
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return !prefix.empty();
}

// A folder of ours must be a real directory owned by the user: a symbolic link or another user's
// folder planted where we create ours would send our files somewhere else.
bool EnsureOwnFolder(const fs::path& path, bool ownerOnlyMode) {
  if (!MakeFolders(path)) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  return !ownerOnlyMode || (info.st_mode & 0777) == 0700;
}

// A folder the user named is used as given, links and all.
bool EnsureNamedFolder(const fs::path& path) {
  if (!MakeFolders(path)) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  return text;
}

// Reads lines like XDG_VIDEOS_DIR="$HOME/Videos" the way xdg-user-dirs does: a value is either
// absolute or starts with $HOME, backslashes escape the next character, and the last entry wins.
std::optional<fs::path> VideosFolderFromUserDirs(const fs::path& file,
                                                 const std::optional<fs::path>& home) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  constexpr std::string_view kKey = "XDG_VIDEOS_DIR";
  std::optional<fs::path> found;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view rest = TrimLeft(line);
    if (!rest.starts_with(kKey)) continue;
    rest = TrimLeft(rest.substr(kKey.size()));
    if (!rest.starts_with('=')) continue;
    rest = TrimLeft(rest.substr(1));
    if (!rest.starts_with('"')) continue;
    rest.remove_prefix(1);

    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '"') {
        closed = true;
        break;
      }
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      value.push_back(rest[i]);
    }
    if (!closed) continue;

    std::string expanded;
    if (value.starts_with("$HOME") && (value.size() == 5 || value[5] == '/')) {
      if (!home) continue;
      expanded = home->string() + value.substr(5);
    } else if (value.starts_with('/')) {
      expanded = value;
    } else {
      continue;
    }
    while (expanded.size() > 1 && expanded.back() == '/')
      expanded.pop_back();
    found = fs::path(expanded);
  }
  return found;
}

}  // namespace

std::optional<AppFolderPaths> AppDataFolders() {
  const ui::AppIdentity& identity = ui::CurrentAppIdentity();
  const fs::path appName = NarrowText(identity.appName);

  const auto programDir = ProgramFolder();
  const auto cacheHome = XdgBaseFolder("XDG_CACHE_HOME", ".cache");
  if (!programDir || !cacheHome) return std::nullopt;

  const auto dataOverride = NonEmptyEnv(DataDirVariableName(identity.appName));
  fs::path dataDir;
  if (dataOverride) {
    dataDir = *dataOverride;
  } else {
    const auto dataHome = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    if (!dataHome) return std::nullopt;
    dataDir = *dataHome / appName;
  }

  AppFolderPaths paths;
  paths.dataDir = dataDir;
  paths.cacheDir = dataDir / "Cache";
  const fs::path appCacheDir = *cacheHome / appName;
  paths.tempDir = appCacheDir / "tmp";
  paths.programDir = *programDir;
  paths.libraryFile = dataDir / NarrowText(identity.libraryFileName);
  paths.settingsFile = dataDir / NarrowText(identity.settingsFileName);
  paths.workspacesFile = dataDir / NarrowText(identity.workspacesFileName);
  paths.layoutFile = paths.workspacesFile;
  paths.folderAccessFile = dataDir / "folder-access.dat";
  paths.startupLogFile = dataDir / "startup.log";
  paths.autosaveDir = dataDir / "Autosave";
  paths.peaksDir = paths.cacheDir / "peaks";
  paths.filmstripsDir = paths.cacheDir / "filmstrips";
  paths.proxiesDir = paths.cacheDir / "proxies";
  paths.previewsDir = paths.cacheDir / "previews";

  // Made in this order and stopped at the first failure; folders made before it stay.
  const bool dataReady =
      dataOverride ? EnsureNamedFolder(paths.dataDir) : EnsureOwnFolder(paths.dataDir, false);
  if (!dataReady || !EnsureOwnFolder(paths.cacheDir, false)) return std::nullopt;
  if (!EnsureOwnFolder(appCacheDir, false) || !EnsureOwnFolder(paths.tempDir, true)) {
    return std::nullopt;
  }
  for (const fs::path* folder : {&paths.autosaveDir, &paths.peaksDir, &paths.filmstripsDir,
                                 &paths.proxiesDir, &paths.previewsDir}) {
    if (!EnsureOwnFolder(*folder, false)) return std::nullopt;
  }
  return paths;
}

fs::path VideosFolder() {
  const auto home = HomeFolder();
  if (const auto configHome = XdgBaseFolder("XDG_CONFIG_HOME", ".config")) {
    if (auto videos = VideosFolderFromUserDirs(*configHome / "user-dirs.dirs", home)) {
      return *videos;
    }
  }
  if (home) return *home / "Videos";
  return {};
}

}  // namespace crl::platform
