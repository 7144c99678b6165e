#include "platform/identity/app_identity.h"

#include <gtest/gtest.h>

#include "platform/dialogs/scripted_message_box.h"

namespace crl::ui {
namespace {

// The identity is process-wide: every test that installs one puts the previous one back.
class AppIdentityTest : public ::testing::Test {
 protected:
  void TearDown() override { SetAppIdentity(saved_); }

 private:
  AppIdentity saved_ = CurrentAppIdentity();
};

TEST_F(AppIdentityTest, DefaultsAreTheFrameworkNames) {
  const AppIdentity defaults = MakeDefaultAppIdentity();
  EXPECT_EQ(defaults.windowClass, u"CRL.Window");
  EXPECT_EQ(defaults.appName, u"Corlane");
  EXPECT_EQ(defaults.displayName, u"Corlane");
  EXPECT_EQ(defaults.settingsFileName, u"settings.json");
  EXPECT_EQ(defaults.workspacesFileName, u"workspaces.json");
  EXPECT_EQ(defaults.libraryFileName, u"library.json");
  EXPECT_EQ(defaults.folderGrantsTag, "CRLFOLDERGRANTS");
  EXPECT_EQ(defaults.automationId, "crl");
  EXPECT_EQ(defaults.version, "0.1.0");
  EXPECT_EQ(defaults.agentInstructions, "");
  EXPECT_EQ(CurrentAppIdentity(), defaults);
}

TEST_F(AppIdentityTest, InstallingFillsEmptyNamesButKeepsOtherFieldsAsGiven) {
  AppIdentity given;
  given.folderGrantsTag = "TAG";
  given.automationId = "x";
  SetAppIdentity(given);

  AppIdentity expected = given;
  expected.windowClass = u"CRL.Window";
  expected.appName = u"Corlane";
  expected.displayName = u"Corlane";
  EXPECT_EQ(CurrentAppIdentity(), expected);
  EXPECT_TRUE(CurrentAppIdentity().settingsFileName.empty());
  EXPECT_TRUE(CurrentAppIdentity().version.empty());
}

TEST_F(AppIdentityTest, InstallingReplacesEveryField) {
  const AppIdentity given{u"W", u"A", u"D", u"s", u"w", u"l", "T", "id", "1", "hi"};
  SetAppIdentity(given);
  EXPECT_EQ(CurrentAppIdentity(), given);
}

}  // namespace
}  // namespace crl::ui

namespace crl::platform {
namespace {

TEST(ShowAlertTest, ShowsAnOkBoxWithTheFirstButtonAsDefaultAndNoLabels) {
  auto script = std::make_shared<ScriptedMessageBoxBackend>();
  script->QueueAnswer(MessageBoxResult::Ok);
  const auto previous = SetMessageBoxBackend(script);
  ShowAlert(kNoOwnerWindow, u"Not enough memory", u"Close other programs.", MessageBoxIcon::Error);
  ShowAlert(5, u"T", u"", MessageBoxIcon::Question);
  SetMessageBoxBackend(previous);

  MessageBoxRequest expected;
  expected.title = u"Not enough memory";
  expected.text = u"Close other programs.";
  expected.icon = MessageBoxIcon::Error;
  const auto calls = script->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].owner, kNoOwnerWindow);
  EXPECT_EQ(calls[0].request, expected);
  EXPECT_EQ(calls[1].owner, 5u);
  EXPECT_EQ(calls[1].request.icon, MessageBoxIcon::Question);
  EXPECT_EQ(calls[1].request.buttons, MessageBoxButtons::Ok);
}

TEST(ShowAlertTest, ReturnsAtOnceWithoutADisplay) {
  const auto previous = SetMessageBoxBackend(nullptr);
  ShowAlert(kNoOwnerWindow, u"Start-up failed", u"text", MessageBoxIcon::Error);
  SetMessageBoxBackend(previous);
}

}  // namespace
}  // namespace crl::platform
