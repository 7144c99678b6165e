#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "automation/host/automation_host.h"
#include "automation/link/link_endpoint.h"
#include "automation/schema/tool_schema.h"
#include "automation/session/session_file.h"
#include "platform/identity/app_identity.h"
#include "platform/runtime/runtime_folder.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

namespace crl::automation::testing {

// A private runtime folder and data folder for a host, and a client endpoint that speaks to it
// over the real socket. The host's clock is the test's own: only the test moves it.
class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ui::CurrentAppIdentity();
    ui::AppIdentity identity = saved_;
    identity.appName = u"CrlHostTest";
    ui::SetAppIdentity(identity);
    ASSERT_FALSE(runtime_.path().empty());
    platform::SetRuntimeFolderForTesting(runtime_.path());
  }
  void TearDown() override {
    client_.Stop();
    platform::SetRuntimeFolderForTesting({});
    ui::SetAppIdentity(saved_);
  }

  AutomationHostConfig BaseConfig() {
    AutomationHostConfig config;
    config.applicationId = "RHV";
    config.clock = [this] { return now_.load(); };
    return config;
  }

  std::filesystem::path SessionPath() const { return data_.path() / "automation-session.json"; }

  // Connects the client to the host's endpoint and waits until both sides have said Hello.
  void Connect(AutomationHost& host) {
    link::LinkEndpointConfig config;
    config.applicationId = "cli";
    config.sessionNonce = NonceOf(host);
    config.maxQueuedMessages = 512;
    config.reconnectDelayMs = 10;
    ASSERT_TRUE(client_.Start(config));
    ASSERT_TRUE(platform::test_sync::Eventually([&] {
      host.PumpRequests();
      return client_.IsPeerReady() && host.Endpoint().IsPeerReady();
    }));
  }

  std::string NonceOf(const AutomationHost&) const {
    AutomationSession session;
    EXPECT_TRUE(ReadSessionFile(SessionPath(), &session));
    return session.nonce;
  }

  void Request(const std::string& id, const std::string& tool,
               const std::optional<platform::Json>& arguments = platform::Json::MakeObject()) {
    platform::Json payload = platform::Json::MakeObject();
    payload.Set("request_id", id);
    if (!tool.empty()) payload.Set("tool", tool);
    if (arguments) payload.Set("arguments", *arguments);
    ASSERT_TRUE(client_.Send(link::MessageType::AutomationRequest, std::move(payload)));
  }

  // Pumps until `count` replies have arrived, by request id.
  std::map<std::string, platform::Json> Replies(AutomationHost& host, std::size_t count) {
    platform::test_sync::Eventually([&] {
      host.PumpRequests();
      for (link::LinkMessage& message : client_.DrainReceived()) {
        received_.push_back(message.payload);
      }
      return received_.size() >= count;
    });
    std::map<std::string, platform::Json> byId;
    for (const platform::Json& reply : received_)
      byId[reply.Member("request_id").StringOr("")] = reply;
    received_.clear();
    return byId;
  }

  ui::AppIdentity saved_;
  platform::testing::TempFolder runtime_{"crl-host-run"};
  platform::testing::TempFolder data_{"crl-host-data"};
  platform::testing::ScopedEnvironment dataDir_{"CRLHOSTTEST_DATA_DIR", data_.path().c_str()};
  std::atomic<std::int64_t> now_{1'000'000'000};
  link::LinkEndpoint client_;
  std::vector<platform::Json> received_;
};

inline std::string ErrorCode(const platform::Json& reply) {
  return reply.Member("error").Member("code").StringOr("");
}
inline std::string ErrorMessage(const platform::Json& reply) {
  return reply.Member("error").Member("message").StringOr("");
}

}  // namespace crl::automation::testing
