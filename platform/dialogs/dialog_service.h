#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/folder_grant.h"
#include "platform/dialogs/message_box.h"

namespace crl::platform {

struct FileDialogFilter {
  // English; shown translated.
  std::u16string name;
  // Each an extension with or without its leading ".", or a ready pattern containing "*".
  std::vector<std::u16string> extensions;

  bool operator==(const FileDialogFilter&) const = default;
};

struct SaveFileRequest {
  // English; shown translated.
  std::u16string title;
  // The proposed name; may be empty.
  std::u16string fileName;
  // Where the dialog opens; empty leaves it to the dialog.
  std::u16string folder;
  std::vector<FileDialogFilter> filters;
  // The dialog itself asks before an existing file is replaced.
  bool confirmOverwrite = true;

  bool operator==(const SaveFileRequest&) const = default;
};

struct OpenFileResult {
  std::optional<std::filesystem::path> path;
  std::optional<FolderGrant> grant;
};

struct OpenFilesResult {
  std::vector<std::filesystem::path> paths;
  // One per chosen path that still existed, in the order of the paths.
  std::vector<FolderGrant> grants;
};

enum class SaveChangesChoice : std::int32_t { Save = 0, Discard = 1, Cancel = 2 };

// The desktop's own file and folder choosers and the save-changes question, modal to one owner
// window. Every operation blocks until the dialog closes; a cancelled dialog and one that could
// not be shown give the same empty result.
class DialogService {
 public:
  virtual ~DialogService() = default;

  // The chosen folder as a grant with the requested access; nothing when cancelled or when the
  // folder is gone by the time the grant is made.
  virtual std::optional<FolderGrant> PickFolder(std::u16string_view title, FolderAccess access,
                                                const std::filesystem::path& initialFolder) = 0;
  // PickFolder, its result handed to the callback before returning. An empty callback shows
  // nothing.
  virtual void PickFolderAsync(std::u16string_view title, FolderAccess access,
                               const std::filesystem::path& initialFolder,
                               std::function<void(std::optional<FolderGrant>)> callback) = 0;
  virtual std::optional<std::filesystem::path> OpenFile(
      std::u16string_view title, const std::vector<FileDialogFilter>& filters) = 0;
  // OpenFile plus a Read grant for the chosen file while it exists.
  virtual OpenFileResult OpenFileWithGrant(std::u16string_view title,
                                           const std::vector<FileDialogFilter>& filters) = 0;
  // The chosen files in the order the dialog reports them.
  virtual std::vector<std::filesystem::path> OpenFiles(
      std::u16string_view title, const std::vector<FileDialogFilter>& filters) = 0;
  virtual OpenFilesResult OpenFilesWithGrants(std::u16string_view title,
                                              const std::vector<FileDialogFilter>& filters) = 0;
  // The path to save to; the file is neither created nor checked here.
  virtual std::optional<std::filesystem::path> SaveFile(const SaveFileRequest& request) = 0;
  virtual void SaveFileAsync(
      const SaveFileRequest& request,
      std::function<void(std::optional<std::filesystem::path>)> callback) = 0;
  // Save, Discard, or Cancel for every other answer, a closed box and a box never shown.
  virtual SaveChangesChoice ConfirmSaveChanges(std::u16string_view documentName) = 0;
};

// A service whose dialogs are modal to owner. The choosers go through the installed file chooser
// backend (file_chooser_backend.h), the question through the installed message box backend.
std::unique_ptr<DialogService> MakeDialogService(NativeWindowHandle owner);

}  // namespace crl::platform
