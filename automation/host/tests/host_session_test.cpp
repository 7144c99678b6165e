#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "automation/host/automation_host.h"
#include "automation/host/tests/host_fixture.h"
#include "automation/link/link_names.h"
#include "platform/testing/child_process.h"

namespace crl::automation {
namespace {

using platform::Json;
using platform::testing::ChildProcess;

class HostSessionTest : public testing::HostFixture {};

TEST_F(HostSessionTest, StartPublishesTheEndpointOnceAndDestructionRemovesOnlyItsOwnFile) {
  std::string nonce;
  {
    AutomationHost host(BaseConfig());
    ASSERT_TRUE(host.Start());
    AutomationSession session;
    ASSERT_TRUE(ReadSessionFile(SessionPath(), &session));
    EXPECT_EQ(session.processId, static_cast<std::uint64_t>(getpid()));
    EXPECT_EQ(session.nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(session.endpoint, host.Endpoint().EndpointName());
    EXPECT_EQ(session.endpoint, link::MakePipeName(session.nonce));
    nonce = session.nonce;
    EXPECT_TRUE(host.Start());
    EXPECT_EQ(NonceOf(host), nonce);
  }
  EXPECT_FALSE(std::filesystem::exists(SessionPath()));

  {
    AutomationHost host(BaseConfig());
    ASSERT_TRUE(host.Start());
    // A newer instance rewrote the file meanwhile.
    ASSERT_TRUE(
        WriteSessionFile(SessionPath(), AutomationSession{1, 1, std::string(64, 'c'), "/x"}));
  }
  AutomationSession survivor;
  ASSERT_TRUE(ReadSessionFile(SessionPath(), &survivor));
  EXPECT_EQ(survivor.nonce, std::string(64, 'c'));
}

TEST_F(HostSessionTest, StartFailuresLeaveAutomationUnpublished) {
  std::filesystem::create_directory(SessionPath());  // nothing can be written there
  AutomationHost unwritable(BaseConfig());
  std::string error;
  EXPECT_FALSE(unwritable.Start(&error));
  EXPECT_EQ(error, "the automation session file could not be written");
  EXPECT_FALSE(unwritable.Endpoint().IsRunning());

  std::ofstream(data_ / "blocker") << "a file where a folder must be";
  platform::testing::ScopedEnvironment unusable("CRLHOSTTEST_DATA_DIR",
                                                (data_ / "blocker" / "data").c_str());
  AutomationHost homeless(BaseConfig());
  EXPECT_FALSE(homeless.Start(&error));
  EXPECT_EQ(error, "the application data directory is unavailable");
}

TEST_F(HostSessionTest, AClientInAnotherProcessFindsTheHostThroughTheSessionFile) {
  ChildProcess client([this] {
    AutomationSession session;
    if (!platform::test_sync::Eventually([&] { return ReadSessionFile(SessionPath(), &session); }))
      return 1;
    link::LinkEndpoint endpoint;
    link::LinkEndpointConfig config;
    config.applicationId = "cli";
    config.sessionNonce = session.nonce;
    config.peerProcessId = session.processId;
    config.maxQueuedMessages = 32;
    config.reconnectDelayMs = 50;
    if (!endpoint.Start(config)) return 2;
    Json request = Json::MakeObject();
    request.Set("request_id", "remote");
    request.Set("tool", "ping");
    if (!endpoint.Send(link::MessageType::AutomationRequest, request)) return 3;
    std::string answer;
    platform::test_sync::Eventually([&] {
      for (const link::LinkMessage& message : endpoint.DrainReceived())
        answer = message.payload.Member("result").StringOr("");
      return !answer.empty();
    });
    endpoint.Stop();
    return answer == "pong" ? 0 : 4;
  });
  AutomationHostConfig config = BaseConfig();
  ToolDefinition ping;
  ping.name = "ping";
  ping.inputSchema = NoArgumentsSchema();
  config.tools = {ping};
  config.call = [](std::string_view, const Json&) { return ToolCallResult::Success("pong"); };
  AutomationHost host(std::move(config));
  ASSERT_TRUE(host.Start());
  std::optional<int> exitCode;
  ASSERT_TRUE(platform::test_sync::Eventually([&] {
    host.PumpRequests();
    exitCode = client.Poll();
    return exitCode.has_value();
  }));
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace crl::automation
