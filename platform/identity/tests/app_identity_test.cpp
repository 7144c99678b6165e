#include "platform/identity/app_identity.h"

#include <gtest/gtest.h>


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
