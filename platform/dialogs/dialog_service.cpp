#include "platform/dialogs/dialog_service.h"

#include <system_error>
#include <utility>

#include "platform/dialogs/file_chooser_backend.h"
#include "platform/dialogs/file_dialog_filters.h"
#include "platform/identity/app_identity.h"
#include "platform/language/localized_format.h"
#include "platform/language/translate.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

std::u16string PathText(const std::filesystem::path& path) {
  return WidenText(path.string());
}

// Where the chooser opens: only an existing absolute folder. Anything else is ignored, as a
// folder the dialog could not parse is, and the chooser picks its own.
std::filesystem::path UsableFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.empty() || !folder.is_absolute() || !std::filesystem::is_directory(folder, error))
    return {};
  return folder;
}

// A NUL would cut the text short at the system and name another folder.
std::filesystem::path FolderFromText(std::u16string_view folder) {
  if (folder.find(u'\0') != std::u16string_view::npos) return {};
  return std::filesystem::path(NarrowText(folder));
}

class NativeDialogService final : public DialogService {
 public:
  explicit NativeDialogService(NativeWindowHandle owner) : owner_(owner) {}

  std::optional<FolderGrant> PickFolder(std::u16string_view title, FolderAccess access,
                                        const std::filesystem::path& initialFolder) override {
    FileChooserRequest request = MakeRequest(FileChooserKind::kPickFolder, title);
    request.folder = UsableFolder(initialFolder);
    const auto chosen = CurrentFileChooserBackend()->Choose(request);
    if (chosen.empty()) return std::nullopt;
    return MakeFolderGrant(PathText(chosen.front()), access);
  }

  void PickFolderAsync(std::u16string_view title, FolderAccess access,
                       const std::filesystem::path& initialFolder,
                       std::function<void(std::optional<FolderGrant>)> callback) override {
    if (!callback) return;
    callback(PickFolder(title, access, initialFolder));
  }

  std::optional<std::filesystem::path> OpenFile(
      std::u16string_view title, const std::vector<FileDialogFilter>& filters) override {
    const auto chosen = Choose(FileChooserKind::kOpenFile, title, filters);
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
  }

  OpenFileResult OpenFileWithGrant(std::u16string_view title,
                                   const std::vector<FileDialogFilter>& filters) override {
    OpenFileResult result;
    result.path = OpenFile(title, filters);
    if (result.path) result.grant = MakeFolderGrant(PathText(*result.path), FolderAccess::Read);
    return result;
  }

  std::vector<std::filesystem::path> OpenFiles(
      std::u16string_view title, const std::vector<FileDialogFilter>& filters) override {
    return Choose(FileChooserKind::kOpenFiles, title, filters);
  }

  OpenFilesResult OpenFilesWithGrants(std::u16string_view title,
                                      const std::vector<FileDialogFilter>& filters) override {
    OpenFilesResult result;
    result.paths = OpenFiles(title, filters);
    for (const std::filesystem::path& path : result.paths) {
      if (auto grant = MakeFolderGrant(PathText(path), FolderAccess::Read))
        result.grants.push_back(std::move(*grant));
    }
    return result;
  }

  std::optional<std::filesystem::path> SaveFile(const SaveFileRequest& save) override {
    FileChooserRequest request = MakeRequest(FileChooserKind::kSaveFile, save.title);
    request.filters = ChooserFilters(save.filters);
    request.folder = UsableFolder(FolderFromText(save.folder));
    request.fileName = save.fileName;
    request.defaultExtension = DefaultSaveExtension(save.filters);
    request.confirmOverwrite = save.confirmOverwrite;
    const auto chosen = CurrentFileChooserBackend()->Choose(request);
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
  }

  void SaveFileAsync(const SaveFileRequest& request,
                     std::function<void(std::optional<std::filesystem::path>)> callback) override {
    if (!callback) return;
    callback(SaveFile(request));
  }

  SaveChangesChoice ConfirmSaveChanges(std::u16string_view documentName) override {
    MessageBoxRequest question;
    question.title = crl::ui::CurrentAppIdentity().displayName;
    question.text = FormatLocalized(u"Save changes to \"{0}\" before closing?", {documentName});
    question.buttons = MessageBoxButtons::YesNoCancel;
    question.icon = MessageBoxIcon::Warning;
    switch (ShowMessageBox(owner_, question)) {
      case MessageBoxResult::Yes:
        return SaveChangesChoice::Save;
      case MessageBoxResult::No:
        return SaveChangesChoice::Discard;
      default:
        return SaveChangesChoice::Cancel;
    }
  }

 private:
  FileChooserRequest MakeRequest(FileChooserKind kind, std::u16string_view title) const {
    FileChooserRequest request;
    request.kind = kind;
    request.owner = owner_;
    request.title = Translate(title);
    return request;
  }

  std::vector<std::filesystem::path> Choose(FileChooserKind kind, std::u16string_view title,
                                            const std::vector<FileDialogFilter>& filters) const {
    FileChooserRequest request = MakeRequest(kind, title);
    request.filters = ChooserFilters(filters);
    return CurrentFileChooserBackend()->Choose(request);
  }

  const NativeWindowHandle owner_;
};

}  // namespace

std::unique_ptr<DialogService> MakeDialogService(NativeWindowHandle owner) {
  return std::make_unique<NativeDialogService>(owner);
}

}  // namespace crl::platform
