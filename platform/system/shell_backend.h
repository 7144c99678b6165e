#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace crl::platform {

// How the outcome of a launched program is judged.
enum class ShellLaunchKind {
  // An opener such as xdg-open: it succeeded when it ends with code 0 within a short wait, or
  // is still running then (it hands the target to a program that it runs in the foreground).
  kOpener,
  // A program started for its own sake, the editor itself for instance: starting is success.
  kProgram,
};

// What the shell functions ask of the desktop. Everything reaching outside the process goes
// through here, so that tests record the requests instead of opening windows.
class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
  // Starts argv[0] (looked up on PATH when it has no '/') with the other entries as its
  // arguments, detached: in a session of its own, so that it outlives the caller.
  virtual bool Launch(const std::vector<std::string>& argv, ShellLaunchKind kind) = 0;
  // Asks the file manager to show the items, given as file:// URIs, selected in their folder.
  virtual bool ShowItems(const std::vector<std::string>& uris) = 0;
  // Puts an existing file or folder, given by its absolute path, on the desktop's list of
  // recently used documents.
  virtual void AddRecentDocument(const std::filesystem::path& path) = 0;
};

// Used where there is no desktop: every request fails at once and nothing is recorded.
class UnavailableShellBackend final : public ShellBackend {
 public:
  bool Launch(const std::vector<std::string>& argv, ShellLaunchKind kind) override;
  bool ShowItems(const std::vector<std::string>& uris) override;
  void AddRecentDocument(const std::filesystem::path& path) override;
};

// The real backend: detached child processes, org.freedesktop.FileManager1 on the session bus,
// and the recently-used.xbel list.
std::shared_ptr<ShellBackend> MakeDesktopShellBackend();

// Installs the process-wide backend and returns the previous one so that callers (tests above
// all) can put it back. A null backend installs the unavailable one. The real one is installed
// until someone changes it.
std::shared_ptr<ShellBackend> SetShellBackend(std::shared_ptr<ShellBackend> backend);
std::shared_ptr<ShellBackend> CurrentShellBackend();

}  // namespace crl::platform
