#include "platform/dialogs/dialog_service.h"

#include <stdlib.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dialogs/file_chooser_backend.h"
#include "platform/dialogs/scripted_file_chooser.h"
#include "platform/dialogs/scripted_message_box.h"
#include "platform/identity/app_identity.h"
#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

constexpr NativeWindowHandle kOwner = 42;

std::u16string Canonical(const fs::path& path) {
  return WidenText(fs::canonical(path).string());
}

// A scripted chooser and message box installed for one test, with a translator that marks
// what it translated, and a scratch folder holding a file.
class DialogServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousChooser_ = SetFileChooserBackend(chooser_);
    previousBox_ = SetMessageBoxBackend(box_);
    SetTranslator([](std::u16string_view text) { return u"<" + std::u16string(text) + u">"; });
    SetLanguageSetting(u"de");
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    file_ = folder_ / "clip.mp4";
    std::ofstream(file_) << "x";
  }
  void TearDown() override {
    SetLanguageSetting(u"auto");
    SetTranslator(nullptr);
    SetFileChooserBackend(previousChooser_);
    SetMessageBoxBackend(previousBox_);
  }

  std::shared_ptr<ScriptedFileChooserBackend> chooser_ =
      std::make_shared<ScriptedFileChooserBackend>();
  std::shared_ptr<ScriptedMessageBoxBackend> box_ = std::make_shared<ScriptedMessageBoxBackend>();
  std::unique_ptr<DialogService> service_ = MakeDialogService(kOwner);
  testing::TempFolder temp_{"crl-dialogs"};
  fs::path folder_;
  fs::path file_;

 private:
  std::shared_ptr<FileChooserBackend> previousChooser_;
  std::shared_ptr<MessageBoxBackend> previousBox_;
};

TEST_F(DialogServiceTest, PickedFolderBecomesAGrantWithTheRequestedAccess) {
  chooser_->QueueAnswer({folder_ / "."});
  const auto grant = service_->PickFolder(u"Choose folder", FolderAccess::ReadWrite, folder_);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->path, Canonical(folder_));
  EXPECT_EQ(grant->access, FolderAccess::ReadWrite);
  EXPECT_TRUE(grant->platformData.empty());

  const auto requests = chooser_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, FileChooserKind::kPickFolder);
  EXPECT_EQ(requests[0].owner, kOwner);
  EXPECT_EQ(requests[0].title, u"<Choose folder>");
  EXPECT_EQ(requests[0].folder, folder_);
  EXPECT_TRUE(requests[0].filters.empty());
}

TEST_F(DialogServiceTest, PickFolderGivesNothingOnCancelOrAVanishedFolder) {
  EXPECT_FALSE(service_->PickFolder(u"Choose", FolderAccess::Read, {}));
  chooser_->QueueAnswer({folder_ / "gone"});
  EXPECT_FALSE(service_->PickFolder(u"Choose", FolderAccess::Read, {}));
}

TEST_F(DialogServiceTest, UnusableInitialFoldersAreLeftToTheChooser) {
  for (const fs::path& initial :
       {fs::path(), fs::path("relative/folder"), folder_ / "gone", file_}) {
    service_->PickFolder(u"Choose", FolderAccess::Read, initial);
  }
  for (const FileChooserRequest& request : chooser_->Requests())
    EXPECT_TRUE(request.folder.empty()) << request.folder;
}

TEST_F(DialogServiceTest, AsyncPickersHandTheResultToTheCallbackAndShowNothingWithoutOne) {
  service_->PickFolderAsync(u"Choose", FolderAccess::Read, folder_, nullptr);
  service_->SaveFileAsync({}, nullptr);
  EXPECT_TRUE(chooser_->Requests().empty());

  chooser_->QueueAnswer({folder_});
  chooser_->QueueAnswer({folder_ / "out.mp4"});
  std::optional<FolderGrant> grant;
  std::optional<fs::path> saved;
  service_->PickFolderAsync(u"Choose", FolderAccess::Read, {},
                            [&](std::optional<FolderGrant> result) { grant = result; });
  service_->SaveFileAsync({}, [&](std::optional<fs::path> result) { saved = result; });
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->path, Canonical(folder_));
  EXPECT_EQ(saved, folder_ / "out.mp4");
}

TEST_F(DialogServiceTest, OpenFileTranslatesFiltersAndGrantsReadOnExistingFiles) {
  const std::vector<FileDialogFilter> filters = {{u"Video", {u"mp4", u".mov"}}, {u"All", {}}};
  chooser_->QueueAnswer({file_});
  const OpenFileResult opened = service_->OpenFileWithGrant(u"Import", filters);
  EXPECT_EQ(opened.path, file_);
  ASSERT_TRUE(opened.grant);
  EXPECT_EQ(opened.grant->path, Canonical(file_));
  EXPECT_EQ(opened.grant->access, FolderAccess::Read);

  chooser_->QueueAnswer({folder_ / "gone.mp4"});
  const OpenFileResult vanished = service_->OpenFileWithGrant(u"Import", filters);
  EXPECT_EQ(vanished.path, folder_ / "gone.mp4");
  EXPECT_FALSE(vanished.grant);

  const OpenFileResult cancelled = service_->OpenFileWithGrant(u"Import", filters);
  EXPECT_FALSE(cancelled.path);
  EXPECT_FALSE(cancelled.grant);

  const auto requests = chooser_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, FileChooserKind::kOpenFile);
  EXPECT_EQ(requests[0].title, u"<Import>");
  EXPECT_EQ(requests[0].filters, (std::vector<FileChooserFilter>{{u"<Video>", {u"*.mp4", u"*.mov"}},
                                                                 {u"<All>", {u"*"}}}));
}

TEST_F(DialogServiceTest, OpenFilesKeepsTheOrderAndSkipsGrantsForVanishedFiles) {
  const fs::path second = folder_ / "b.wav";
  std::ofstream(second) << "y";
  chooser_->QueueAnswer({second, folder_ / "gone.mp4", file_});
  const OpenFilesResult opened = service_->OpenFilesWithGrants(u"Import", {});
  EXPECT_THAT(opened.paths, ElementsAre(second, folder_ / "gone.mp4", file_));
  ASSERT_EQ(opened.grants.size(), 2u);
  EXPECT_EQ(opened.grants[0].path, Canonical(second));
  EXPECT_EQ(opened.grants[1].path, Canonical(file_));

  EXPECT_TRUE(service_->OpenFiles(u"Import", {}).empty());
  const auto requests = chooser_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, FileChooserKind::kOpenFiles);
  EXPECT_TRUE(requests[0].filters.empty());
}

TEST_F(DialogServiceTest, SaveFileHandsOnTheRequest) {
  SaveFileRequest save;
  save.title = u"Save crash logs";
  save.fileName = u"crash";
  save.folder = WidenText(folder_.string());
  save.filters = {{u"ZIP archive", {u"*.zip"}}};
  save.confirmOverwrite = false;
  chooser_->QueueAnswer({folder_ / "crash.zip"});
  // Neither created nor checked.
  EXPECT_EQ(service_->SaveFile(save), folder_ / "crash.zip");
  EXPECT_FALSE(fs::exists(folder_ / "crash.zip"));
  EXPECT_FALSE(service_->SaveFile(save));

  SaveFileRequest bare;
  service_->SaveFile(bare);

  const auto requests = chooser_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, FileChooserKind::kSaveFile);
  EXPECT_EQ(requests[0].title, u"<Save crash logs>");
  EXPECT_EQ(requests[0].fileName, u"crash");
  EXPECT_EQ(requests[0].folder, folder_);
  EXPECT_EQ(requests[0].defaultExtension, u"zip");
  EXPECT_FALSE(requests[0].confirmOverwrite);
  EXPECT_EQ(requests[0].filters, (std::vector<FileChooserFilter>{{u"<ZIP archive>", {u"*.zip"}}}));
  EXPECT_TRUE(requests[2].folder.empty());
  EXPECT_FALSE(requests[2].defaultExtension);
  EXPECT_TRUE(requests[2].confirmOverwrite);
}

TEST_F(DialogServiceTest, ConfirmSaveChangesMapsEveryAnswer) {
  const std::pair<MessageBoxResult, SaveChangesChoice> cases[] = {
      {MessageBoxResult::Yes, SaveChangesChoice::Save},
      {MessageBoxResult::No, SaveChangesChoice::Discard},
      {MessageBoxResult::Cancel, SaveChangesChoice::Cancel},
      {MessageBoxResult::Ok, SaveChangesChoice::Cancel},
      // Closed without an answer, or never shown.
      {MessageBoxResult::None, SaveChangesChoice::Cancel},
  };
  for (const auto& [answer, choice] : cases) {
    box_->QueueAnswer(answer);
    EXPECT_EQ(service_->ConfirmSaveChanges(u"Trip.rhv"), choice);
  }
  const auto calls = box_->Calls();
  ASSERT_EQ(calls.size(), std::size(cases));
  EXPECT_EQ(calls[0].owner, kOwner);
  EXPECT_EQ(calls[0].request.title, crl::ui::CurrentAppIdentity().displayName);
  // The format is translated, the name is not.
  EXPECT_EQ(calls[0].request.text, u"<Save changes to \"Trip.rhv\" before closing?>");
  EXPECT_EQ(calls[0].request.buttons, MessageBoxButtons::YesNoCancel);
  EXPECT_EQ(calls[0].request.icon, MessageBoxIcon::Warning);
}

TEST(DialogServiceUnavailableTest, EverythingAnswersEmptyAtOnce) {
  const auto previousChooser = SetFileChooserBackend(nullptr);
  const auto previousBox = SetMessageBoxBackend(nullptr);
  const auto service = MakeDialogService(kNoOwnerWindow);
  EXPECT_FALSE(service->PickFolder(u"Choose", FolderAccess::Read, {}));
  EXPECT_FALSE(service->OpenFile(u"Open", {}));
  EXPECT_TRUE(service->OpenFiles(u"Open", {}).empty());
  EXPECT_TRUE(service->OpenFilesWithGrants(u"Open", {}).grants.empty());
  EXPECT_FALSE(service->SaveFile({}));
  EXPECT_EQ(service->ConfirmSaveChanges(u"Doc"), SaveChangesChoice::Cancel);
  bool called = false;
  service->SaveFileAsync({}, [&](std::optional<fs::path> result) {
    called = true;
    EXPECT_FALSE(result);
  });
  EXPECT_TRUE(called);
  SetFileChooserBackend(previousChooser);
  SetMessageBoxBackend(previousBox);
}

}  // namespace
}  // namespace crl::platform
