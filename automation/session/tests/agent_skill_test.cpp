#include "automation/session/agent_skill.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "automation/session/session_file.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::automation {
namespace {

class AgentSkillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ui::CurrentAppIdentity();
    ui::AppIdentity identity = saved_;
    identity.appName = u"Reelhaven";
    identity.displayName = u"Reelhaven";
    identity.automationId = "rhv";
    ui::SetAppIdentity(identity);
  }
  void TearDown() override { ui::SetAppIdentity(saved_); }

  static std::string Skill() { return platform::NarrowText(BuildAgentSkillDocument()); }

  ui::AppIdentity saved_;
  platform::testing::TempFolder data_{"crl-skill"};
  platform::testing::ScopedEnvironment dataDir_{"REELHAVEN_DATA_DIR", data_.path().c_str()};
};

TEST_F(AgentSkillTest, NamesTheRealBridgeAndSessionFileOnLinux) {
  const std::string skill = Skill();
  const std::string bridge = platform::NarrowText(BridgeExecutablePath(ui::CurrentAppIdentity()));
  EXPECT_EQ(std::filesystem::path(bridge).filename(), "rhv-cli");
  EXPECT_EQ(skill.rfind("# Agent skill: Reelhaven (rhv)\n\n", 0), 0u);
  EXPECT_NE(skill.find("## Connect on this Linux computer\n"), std::string::npos);
  EXPECT_NE(skill.find("CLI bridge on this machine:\n" + bridge + "\n"), std::string::npos);
  EXPECT_NE(skill.find("claude mcp add rhv -- " + bridge + " mcp\n"), std::string::npos);
  EXPECT_NE(skill.find("\"rhv\": {\n      \"command\": \""), std::string::npos);
  EXPECT_NE(
      skill.find("Session file:\n" + (data_.path() / "automation-session.json").string() + "\n"),
      std::string::npos);
  EXPECT_EQ(skill.find("%LOCALAPPDATA%"), std::string::npos);
  EXPECT_NE(skill.find("Read rhv://agent/guide"), std::string::npos);
  EXPECT_EQ(skill.find("Handshake instructions"), std::string::npos);
  EXPECT_EQ(skill.back(), '\n');
  EXPECT_NE(skill.find("\n## Limits\n\n- Local IPC only."), std::string::npos);
}

TEST_F(AgentSkillTest, FallsBackForMissingIdentityValuesAndAddsHandshakeInstructions) {
  ui::AppIdentity identity = ui::CurrentAppIdentity();
  identity.automationId.clear();
  identity.agentInstructions = "Call status first.";
  ui::SetAppIdentity(identity);
  const std::string skill = Skill();
  EXPECT_NE(skill.find("(crl)"), std::string::npos);
  EXPECT_NE(skill.find("crl-cli"), std::string::npos);
  EXPECT_NE(skill.find(platform::NarrowText(AppDescriptionForAgents("crl"))), std::string::npos);
  EXPECT_NE(skill.find("Handshake instructions the server already publishes:\n\nCall status "
                       "first.\n\n## How to work"),
            std::string::npos);
}

TEST(AgentSkill, DescriptionsAndEscaping) {
  const std::u16string generic = AppDescriptionForAgents("crl");
  EXPECT_EQ(generic.rfind(u"This Corlane application exposes", 0), 0u);
  for (const char* name : {"rhv", "orv", "tby", "qnw", "sbw"}) {
    EXPECT_NE(AppDescriptionForAgents(name), generic) << name;
  }
  EXPECT_EQ(AppDescriptionForAgents("RHV"), generic);
  EXPECT_EQ(EscapeJsonText(u"C:\\a \"b\"/c"), u"C:\\\\a \\\"b\\\"/c");
}

}  // namespace
}  // namespace crl::automation
