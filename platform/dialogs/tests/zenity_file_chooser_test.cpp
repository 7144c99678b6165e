#include "platform/dialogs/zenity_file_chooser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace crl::platform {
namespace {

using ::testing::ElementsAre;

TEST(ZenityFileChooserTest, SaveArgumentsCarryTitleFolderNameOverwriteAndFilters) {
  FileChooserRequest request;
  request.kind = FileChooserKind::kSaveFile;
  request.title = u"-Save crash logs";
  request.folder = "/home/user/My Logs";
  request.fileName = u"logs";
  request.defaultExtension = u"zip";
  request.filters = {{u"ZIP archive", {u"*.zip"}}, {u"All files", {u"*"}}};
  EXPECT_THAT(
      ZenityArguments(request),
      ElementsAre(u"--file-selection", u"--title=-Save crash logs", u"--save",
                  u"--confirm-overwrite", u"--filename=/home/user/My Logs/logs.zip",
                  u"--file-filter=ZIP archive | *.[zZ][iI][pP]", u"--file-filter=All files | *"));

  request.confirmOverwrite = false;
  request.folder.clear();
  request.fileName.clear();
  request.filters.clear();
  request.owner = 0x4a00007;
  EXPECT_THAT(ZenityArguments(request),
              ElementsAre(u"--file-selection", u"--title=-Save crash logs", u"--modal",
                          u"--attach=77594631", u"--save"));
}

TEST(ZenityFileChooserTest, OpenArgumentsByKind) {
  FileChooserRequest request;
  request.title = u"Import";
  request.folder = "/media/";
  request.filters = {{u"Video", {u"*.mp4", u"*.mov"}}};

  request.kind = FileChooserKind::kOpenFile;
  EXPECT_THAT(ZenityArguments(request),
              ElementsAre(u"--file-selection", u"--title=Import", u"--filename=/media/",
                          u"--file-filter=Video | *.[mM][pP]4 *.[mM][oO][vV]"));

  request.kind = FileChooserKind::kOpenFiles;
  EXPECT_THAT(
      ZenityArguments(request),
      ElementsAre(u"--file-selection", u"--title=Import", u"--multiple", u"--separator=\n",
                  u"--filename=/media/", u"--file-filter=Video | *.[mM][pP]4 *.[mM][oO][vV]"));

  // Folders get no file types.
  request.kind = FileChooserKind::kPickFolder;
  request.folder = "/media";
  EXPECT_THAT(ZenityArguments(request), ElementsAre(u"--file-selection", u"--title=Import",
                                                    u"--directory", u"--filename=/media/"));
}

TEST(ZenityFileChooserTest, OutputBecomesPaths) {
  EXPECT_THAT(PathsFromZenityOutput("/a/b c.mp4\n", FileChooserKind::kOpenFile),
              ElementsAre("/a/b c.mp4"));
  EXPECT_THAT(PathsFromZenityOutput("/a/odd\nname\n", FileChooserKind::kSaveFile),
              ElementsAre("/a/odd\nname"));
  EXPECT_THAT(PathsFromZenityOutput("/a/1\n/a/2|x\n", FileChooserKind::kOpenFiles),
              ElementsAre("/a/1", "/a/2|x"));
  EXPECT_TRUE(PathsFromZenityOutput("\n", FileChooserKind::kPickFolder).empty());
  EXPECT_TRUE(PathsFromZenityOutput("", FileChooserKind::kOpenFiles).empty());
}

}  // namespace
}  // namespace crl::platform
