#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/message_box.h"

namespace crl::platform {

enum class FileChooserKind { kPickFolder, kOpenFile, kOpenFiles, kSaveFile };

// One file type as the chooser shows it.
struct FileChooserFilter {
  // Already translated.
  std::u16string name;
  // Glob patterns ("*.mp4"); "*" alone matches every file.
  std::vector<std::u16string> patterns;

  bool operator==(const FileChooserFilter&) const = default;
};

// Everything a chooser needs to show itself, with the texts already translated.
struct FileChooserRequest {
  FileChooserKind kind = FileChooserKind::kOpenFile;
  NativeWindowHandle owner = kNoOwnerWindow;
  std::u16string title;
  // Empty for folder pickers.
  std::vector<FileChooserFilter> filters;
  // An existing absolute folder to open in, or empty.
  std::filesystem::path folder;
  // Save only: the proposed name (may be empty).
  std::u16string fileName;
  // Save only: the extension, without dot, that a name typed without one is meant to get. None
  // when there are no filters or the first has no extensions; may be empty.
  std::optional<std::u16string> defaultExtension;
  // Save only.
  bool confirmOverwrite = true;

  bool operator==(const FileChooserRequest&) const = default;
};

// Shows one chooser and waits for it. The answer is the chosen paths in the order the chooser
// reports them (at most one except for kOpenFiles), or empty when the user cancelled or nothing
// could be shown.
class FileChooserBackend {
 public:
  virtual ~FileChooserBackend() = default;
  virtual std::vector<std::filesystem::path> Choose(const FileChooserRequest& request) = 0;
};

// Used where no chooser can be shown: answers empty at once.
class UnavailableFileChooserBackend final : public FileChooserBackend {
 public:
  std::vector<std::filesystem::path> Choose(const FileChooserRequest& request) override;
};

// The desktop's chooser: the XDG desktop portal's FileChooser when the session bus offers it,
// else zenity when it is installed and a display exists, else `fallback` (the toolkit's own
// dialog, which the window layer supplies). With a null fallback, the last step answers empty.
std::shared_ptr<FileChooserBackend> MakeDesktopFileChooserBackend(
    std::shared_ptr<FileChooserBackend> fallback = nullptr);

// Installs the process-wide backend and returns the previous one so that callers (tests above
// all) can put it back. A null backend installs the unavailable one. The desktop one, without a
// fallback, is installed until someone changes it.
std::shared_ptr<FileChooserBackend> SetFileChooserBackend(
    std::shared_ptr<FileChooserBackend> backend);
std::shared_ptr<FileChooserBackend> CurrentFileChooserBackend();

}  // namespace crl::platform
