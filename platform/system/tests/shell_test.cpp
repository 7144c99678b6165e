#include "platform/system/shell.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/scripted_shell_backend.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using ShellCall = ScriptedShellBackend::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

ShellCall Opener(std::string target) {
  return ShellCall{ShellCall::Kind::kLaunch, ShellLaunchKind::kOpener, {"xdg-open", std::move(target)}};
}

ShellCall ShowItems(std::string uri) {
  return ShellCall{ShellCall::Kind::kShowItems, ShellLaunchKind::kProgram, {std::move(uri)}};
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetShellBackend(shell_); }
  void TearDown() override { SetShellBackend(previous_); }

  std::shared_ptr<ScriptedShellBackend> shell_ = std::make_shared<ScriptedShellBackend>();
  std::shared_ptr<ShellBackend> previous_;
};

TEST_F(ShellTest, TheFileManagerIsNamedForWhatThisPlatformHas) {
  EXPECT_EQ(FileManagerName(), u"File Manager");
}

TEST_F(ShellTest, OpenHandsTheTargetToTheOpenerAsOneArgument) {
  const std::string cwd = std::filesystem::current_path().string();
  const struct {
    std::u16string target;
    std::string passed;
  } cases[] = {
      {u"/tmp/My Clip \"final\".mp4", "/tmp/My Clip \"final\".mp4"},
      {u"https://example.com/a b?x=1&y=2", "https://example.com/a b?x=1&y=2"},
      {u"mailto:someone@example.com", "mailto:someone@example.com"},
      // Relative names are made absolute: "-x" must not reach the opener as an option.
      {u"-x", cwd + "/-x"},
      {u"clips/../clip.mov", cwd + "/clip.mov"},
  };
  for (const auto& c : cases) {
    shell_->QueueAnswer(true);
    EXPECT_TRUE(OpenWithShell(c.target)) << c.passed;
  }
  std::vector<ShellCall> expected;
  for (const auto& c : cases)
    expected.push_back(Opener(c.passed));
  EXPECT_EQ(shell_->Calls(), expected);
}

TEST_F(ShellTest, OpenFailsWithoutAsking) {
  EXPECT_FALSE(OpenWithShell(u""));
  // An opener takes one target; parameters cannot be passed on and are not dropped silently.
  EXPECT_FALSE(ShellOpen(u"/tmp/a.txt", u"--new-window"));
  EXPECT_THAT(shell_->Calls(), IsEmpty());
}

TEST_F(ShellTest, OpenReportsTheOpenersAnswer) {
  shell_->QueueAnswer(false);
  EXPECT_FALSE(ShellOpen(u"/tmp/a.txt", u""));
  EXPECT_THAT(shell_->Calls(), ElementsAre(Opener("/tmp/a.txt")));
}

TEST_F(ShellTest, RevealAsksTheFileManagerForTheItemUri) {
  shell_->QueueAnswer(true);
  EXPECT_TRUE(RevealInExplorer(u"/tmp/Renders/a b#1%\u00e9\".mp4"));
  EXPECT_THAT(shell_->Calls(),
              ElementsAre(ShowItems("file:///tmp/Renders/a%20b%231%25%C3%A9%22.mp4")));
}

TEST_F(ShellTest, RevealOpensTheFolderWhenNoFileManagerShowsItems) {
  shell_->QueueAnswer(false);
  shell_->QueueAnswer(true);
  EXPECT_TRUE(RevealInExplorer(u"/tmp/Renders/./out.mp4"));
  EXPECT_THAT(shell_->Calls(),
              ElementsAre(ShowItems("file:///tmp/Renders/out.mp4"), Opener("/tmp/Renders")));
}

TEST_F(ShellTest, RevealFailsWhenNeitherWayIsAccepted) {
  EXPECT_FALSE(RevealInExplorer(u"/tmp/out.mp4"));
  EXPECT_EQ(shell_->Calls().size(), 2u);
  EXPECT_FALSE(RevealInExplorer(u""));
  EXPECT_EQ(shell_->Calls().size(), 2u);
}

TEST_F(ShellTest, RecentDocumentsTakeOnlyExistingPaths) {
  testing::TempFolder temp;
  const auto file = temp.path() / "clip.mov";
  testing::WriteFile(file, "x");
  AddToRecentDocuments(WidenText((temp.path() / "sub" / ".." / "clip.mov").string()));
  AddToRecentDocuments(WidenText((temp.path() / "missing.mov").string()));
  AddToRecentDocuments(u"");
  EXPECT_THAT(shell_->Calls(),
              ElementsAre(ShellCall{
                  ShellCall::Kind::kAddRecentDocument, ShellLaunchKind::kProgram, {file.string()}}));
}

TEST_F(ShellTest, RelaunchPassesEveryNonEmptyArgumentSeparately) {
  shell_->QueueAnswer(true);
  EXPECT_TRUE(RelaunchSelf({u"--adapter", u"", u"My Project.rhv", u"\"quoted\""}));
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_THAT(shell_->Calls(),
              ElementsAre(ShellCall{ShellCall::Kind::kLaunch,
                               ShellLaunchKind::kProgram,
                               {self, "--adapter", "My Project.rhv", "\"quoted\""}}));
  EXPECT_FALSE(RelaunchSelf({}));  // the queue is empty: the start failed
}

TEST(UnavailableShellTest, EveryRequestFailsAtOnce) {
  std::shared_ptr<ShellBackend> previous = SetShellBackend(nullptr);
  EXPECT_FALSE(OpenWithShell(u"/tmp"));
  EXPECT_FALSE(RevealInExplorer(u"/tmp/a.txt"));
  EXPECT_FALSE(RelaunchSelf({u"--x"}));
  AddToRecentDocuments(u"/tmp");
  SetShellBackend(previous);
}

}  // namespace
}  // namespace crl::platform
