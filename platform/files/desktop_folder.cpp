#include "platform/files/desktop_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/posix_file.h"

namespace crl::platform {
namespace {

constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

std::filesystem::path AbsoluteEnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return std::filesystem::path(value);
}

std::filesystem::path HomeFolder() {
  std::filesystem::path home = AbsoluteEnvironmentPath("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
      result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return std::filesystem::path(result->pw_dir);
  }
  return {};
}

// One line's value when it assigns XDG_DESKTOP_DIR a valid quoted value.
std::optional<std::filesystem::path> DesktopEntry(std::string_view line,
                                                  const std::filesystem::path& home) {
  const auto skip_blanks = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
  };
  const auto take = [&](std::string_view word) {
    if (line.substr(0, word.size()) != word) return false;
    line.remove_prefix(word.size());
    return true;
  };
  skip_blanks();
  if (!take("XDG_DESKTOP_DIR")) return std::nullopt;
  skip_blanks();
  if (!take("=")) return std::nullopt;
  skip_blanks();
  if (!take("\"")) return std::nullopt;

  std::string value;
  if (take("$HOME")) {
    if (!line.empty() && line.front() != '/' && line.front() != '"') return std::nullopt;
    value = home.native();
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;
  }
  while (!line.empty() && line.front() != '"') {
    if (line.front() == '\\' && line.size() > 1) line.remove_prefix(1);
    value.push_back(line.front());
    line.remove_prefix(1);
  }
  while (value.size() > 1 && value.back() == '/')
    value.pop_back();
  if (value.empty()) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path DesktopFolderFromUserDirs(std::string_view text,
                                                const std::filesystem::path& home) {
  std::filesystem::path desktop;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const auto entry = DesktopEntry(text.substr(0, end), home);
    if (entry) desktop = *entry;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return desktop;
}

std::filesystem::path DesktopFolder() {
  const std::filesystem::path home = HomeFolder();
  if (home.empty()) return {};
  std::filesystem::path config = AbsoluteEnvironmentPath("XDG_CONFIG_HOME");
  if (config.empty()) config = home / ".config";
  if (const auto text = ReadRegularFile(config / "user-dirs.dirs", kMaxUserDirsBytes)) {
    std::filesystem::path desktop = DesktopFolderFromUserDirs(*text, home);
    if (!desktop.empty()) return desktop;
  }
  return home / "Desktop";
}

}  // namespace crl::platform
