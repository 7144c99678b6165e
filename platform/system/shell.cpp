#include "platform/system/shell.h"

#include <gio/gio.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/paths.h"
#include "platform/system/shell_backend.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr const char* kOpener = "xdg-open";

// RFC 3986: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool HasUriScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !g_ascii_isalpha(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool Open(std::string target) {
  return CurrentShellBackend()->Launch({kOpener, std::move(target)}, ShellLaunchKind::kOpener);
}

// The running executable. After an upgrade replaced it, the link names the old file with
// " (deleted)" appended, and the new file at the old path is the one to start.
std::filesystem::path RunningExecutable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = path.string();
  if (text.ends_with(kDeleted)) {
    std::filesystem::path replaced(text.substr(0, text.size() - kDeleted.size()));
    if (std::filesystem::is_regular_file(replaced, error)) return replaced;
  }
  return path;
}

}  // namespace

std::u16string_view FileManagerName() {
  return u"File Manager";
}

bool ShellOpen(std::u16string_view file, std::u16string_view parameters) {
  if (file.empty() || !parameters.empty()) return false;
  std::string target = NarrowText(file);
  // Made absolute so that a name starting with '-' reaches the opener as a path, not an option.
  if (!target.starts_with('/') && !HasUriScheme(target)) {
    target = MakeAbsolutePath(target).string();
  }
  return Open(std::move(target));
}

bool OpenWithShell(std::u16string_view target) {
  return ShellOpen(target, {});
}

bool RevealInExplorer(std::u16string_view path) {
  if (path.empty()) return false;
  const std::filesystem::path item = MakeAbsolutePath(NarrowText(path));
  gchar* uri = g_filename_to_uri(item.c_str(), nullptr, nullptr);
  if (uri == nullptr) return false;
  const std::string itemUri(uri);
  g_free(uri);
  if (CurrentShellBackend()->ShowItems({itemUri})) return true;
  const std::filesystem::path folder = item.parent_path();
  return !folder.empty() && Open(folder.string());
}

void AddToRecentDocuments(std::u16string_view path) {
  if (path.empty()) return;
  // ".." is resolved by name first, as everywhere else in the program's paths.
  const std::filesystem::path item = MakeAbsolutePath(NarrowText(path));
  std::error_code error;
  if (!std::filesystem::exists(item, error)) return;
  CurrentShellBackend()->AddRecentDocument(item);
}

bool RelaunchSelf(const std::vector<std::u16string>& arguments) {
  const std::filesystem::path executable = RunningExecutable();
  if (executable.empty()) return false;
  std::vector<std::string> argv{executable.string()};
  for (const std::u16string& argument : arguments) {
    if (!argument.empty()) argv.push_back(NarrowText(argument));
  }
  return CurrentShellBackend()->Launch(argv, ShellLaunchKind::kProgram);
}

}  // namespace crl::platform
