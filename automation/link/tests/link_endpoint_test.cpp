#include "automation/link/link_endpoint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "automation/link/tests/raw_link_client.h"
#include "platform/runtime/runtime_folder.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_folder.h"

namespace crl::link {
namespace {

using platform::Json;
using platform::test_sync::Eventually;
using platform::testing::ChildProcess;
using testing::GoSignal;
using testing::RawLinkClient;

constexpr const char* kNonce = "endpoint-nonce";

Json Payload(const std::string& key, const std::string& value) {
  Json payload = Json::MakeObject();
  payload.Set(key, value);
  return payload;
}

class LinkEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(runtime_.path().empty());
    platform::SetRuntimeFolderForTesting(runtime_.path());
  }
  void TearDown() override {
    server_.Stop();
    platform::SetRuntimeFolderForTesting({});
  }

  static LinkEndpointConfig ServerConfig() {
    LinkEndpointConfig config;
    config.applicationId = "editor";
    config.sessionNonce = kNonce;
    config.capabilities = {"AutomationRequest", "AutomationResponse"};
    config.listen = true;
    config.reconnectDelayMs = 10;
    config.heartbeatIntervalMs = 50;
    return config;
  }

  // Drains until `count` messages arrived (or the deadline passed).
  std::vector<LinkMessage> Receive(std::size_t count, std::size_t* largestDrain = nullptr) {
    std::vector<LinkMessage> all;
    Eventually([&] {
      std::vector<LinkMessage> drained = server_.DrainReceived();
      if (largestDrain != nullptr) *largestDrain = std::max(*largestDrain, drained.size());
      for (LinkMessage& message : drained)
        all.push_back(std::move(message));
      return all.size() >= count;
    });
    return all;
  }

  platform::testing::TempFolder runtime_{"crl-link-endpoint"};
  LinkEndpoint server_;
};

TEST_F(LinkEndpointTest, StartAndSendRefuseWhatTheyMust) {
  std::string error;
  LinkEndpointConfig missing = ServerConfig();
  missing.sessionNonce.clear();
  EXPECT_FALSE(server_.Start(missing, &error));
  EXPECT_EQ(error, "link application ID and session nonce are required");
  EXPECT_FALSE(server_.IsRunning());
  EXPECT_FALSE(server_.Send(MessageType::TransportSync, Json::MakeObject()));

  ASSERT_TRUE(server_.Start(ServerConfig(), &error));
  EXPECT_FALSE(server_.Start(ServerConfig(), &error));
  EXPECT_EQ(error, "link endpoint is already running");
  EXPECT_EQ(server_.EndpointName(), MakePipeName(kNonce));

  const struct {
    MessageType type;
    Json payload;
    std::uint64_t connection;
    bool queued;
  } cases[] = {
      {MessageType::Hello, Json::MakeObject(), 0, false},
      {MessageType::Heartbeat, Json::MakeObject(), 0, false},
      {MessageType::Unknown, Json::MakeObject(), 0, false},
      {MessageType::TransportSync, Json::MakeArray(), 0, false},
      {MessageType::TransportSync, Json("text"), 0, false},
      {MessageType::AutomationResponse, Json::MakeObject(), 7, false},  // no such connection
      {MessageType::TransportSync, Json::MakeObject(), 0, true},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(server_.Send(test.type, test.payload, {}, test.connection), test.queued)
        << MessageTypeName(test.type);
  }
  EXPECT_TRUE(server_.DrainReceived().empty());
  server_.Stop();
  EXPECT_FALSE(server_.IsRunning());
  EXPECT_FALSE(server_.IsPeerReady());
}

TEST_F(LinkEndpointTest, HelloComesFirstThenQueuedMessagesThenHeartbeats) {
  GoSignal go;
  ChildProcess client([&] {
    if (!go.Await()) return 1;
    RawLinkClient raw;
    if (!raw.Connect(kNonce)) return 2;
    const auto hello = raw.ReadMessage(false);
    if (!hello || hello->type != MessageType::Hello) return 3;
    if (hello->payload.Member("application").StringOr("") != "editor") return 4;
    if (hello->payload.Member("capabilities").Item(1).StringOr("") != "AutomationResponse")
      return 5;
    const auto queued = raw.ReadMessage(false);
    if (!queued || queued->type != MessageType::TransportSync) return 6;
    if (queued->id != "queued-early") return 7;
    const auto beat = raw.ReadMessage(false);
    if (!beat || beat->type != MessageType::Heartbeat) return 8;
    const platform::JsonKind clock = beat->payload.Member("monotonicMs").Kind();
    if (clock != platform::JsonKind::kInt && clock != platform::JsonKind::kUnsigned) return 9;
    if (!raw.SendHello()) return 10;
    if (!raw.Send(MessageType::AutomationRequest, Payload("tool", "status"), "req-1")) return 11;
    return raw.ClosedByPeer() ? 0 : 12;
  });
  ASSERT_TRUE(server_.Start(ServerConfig()));
  ASSERT_TRUE(server_.Send(MessageType::TransportSync,
                           MakeTransportSyncPayload(TransportAction::Play, 0, 1.0),
                           "queued-early"));
  go.Give();
  const std::vector<LinkMessage> received = Receive(1);
  ASSERT_EQ(received.size(), 1u) << "client ended with " << client.Wait();
  EXPECT_EQ(received[0].id, "req-1");
  EXPECT_EQ(received[0].sender, "raw");
  EXPECT_EQ(received[0].connection, server_.CurrentConnection());
  EXPECT_TRUE(server_.IsPeerReady());
  server_.Stop();
  EXPECT_EQ(client.Wait(), 0);
}

TEST_F(LinkEndpointTest, RepeatedIdsAreDroppedAndBadLinesKeepTheConnection) {
  ChildProcess client([] {
    RawLinkClient raw;
    if (!raw.Connect(kNonce) || !raw.SendHello()) return 1;
    raw.Send(MessageType::ClipSaved, Payload("path", "/a"), "dup");
    raw.WriteRaw("not json at all\n\r\n\n");
    raw.Send(MessageType::ClipSaved, Payload("path", "/b"), "dup");
    raw.Send(MessageType::MixdownReady, Payload("path", "/c"), "after");
    return raw.ClosedByPeer() ? 0 : 2;
  });
  ASSERT_TRUE(server_.Start(ServerConfig()));
  const std::vector<LinkMessage> received = Receive(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].id, "dup");
  EXPECT_EQ(received[0].payload.Member("path").StringOr(""), "/a");
  EXPECT_EQ(received[1].id, "after");
  EXPECT_FALSE(server_.LastError().empty());
  server_.Stop();
  EXPECT_EQ(client.Wait(), 0);
}

// An envelope whose line, without its line feed, is exactly `bytes` long.
std::string EnvelopeOfSize(std::size_t bytes, const std::string& id) {
  const auto line = [&](std::size_t pad) {
    std::string text = EncodeLinkMessage(
        LinkMessage{id, MessageType::ClipSaved, "raw", Payload("path", std::string(pad, 'p')), 0});
    text.pop_back();
    return text;
  };
  return line(bytes - line(0).size());
}

TEST_F(LinkEndpointTest, TheLineLimitHoldsAtItsEdge) {
  GoSignal accepted;
  ChildProcess client([&] {
    RawLinkClient raw;
    if (!raw.Connect(kNonce) || !raw.SendHello()) return 1;
    // With its line feed the largest line fills the 8 MiB buffer exactly.
    if (!raw.WriteRaw(EnvelopeOfSize(kMaxLineBytes - 1, "largest") + "\n")) return 2;
    if (!accepted.Await()) return 3;
    raw.WriteRaw(EnvelopeOfSize(kMaxLineBytes, "too-large") + "\n");
    return raw.ClosedByPeer() ? 0 : 4;
  });
  ASSERT_TRUE(server_.Start(ServerConfig()));
  const std::vector<LinkMessage> received = Receive(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].id, "largest");
  accepted.Give();
  EXPECT_TRUE(
      Eventually([&] { return server_.LastError() == "link message exceeds the size limit"; }));
  EXPECT_EQ(client.Wait(), 0);
  EXPECT_TRUE(server_.DrainReceived().empty());
}

TEST_F(LinkEndpointTest, AFullReceiveQueueStopsReadingAndLosesNothing) {
  constexpr int kSent = 20;
  GoSignal written;
  ChildProcess client([&] {
    RawLinkClient raw;
    if (!raw.Connect(kNonce) || !raw.SendHello()) return 1;
    for (int i = 0; i < kSent; ++i) {
      if (!raw.Send(MessageType::AutomationRequest, Payload("tool", "t"), std::to_string(i)))
        return 2;
    }
    written.Give();
    return raw.ClosedByPeer() ? 0 : 3;
  });
  LinkEndpointConfig config = ServerConfig();
  config.maxQueuedMessages = 4;
  ASSERT_TRUE(server_.Start(config));
  ASSERT_TRUE(written.Await());
  ASSERT_TRUE(Eventually([&] { return server_.IsPeerReady(); }));
  std::size_t largestDrain = 0;
  const std::vector<LinkMessage> received = Receive(kSent, &largestDrain);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kSent));
  for (int i = 0; i < kSent; ++i)
    EXPECT_EQ(received[i].id, std::to_string(i));
  EXPECT_LE(largestDrain, 4u);
  server_.Stop();
  EXPECT_EQ(client.Wait(), 0);
}

TEST_F(LinkEndpointTest, AnswersNeverReachTheNextClient) {
  GoSignal secondMayConnect;
  GoSignal firstMayLeave;
  ChildProcess first([&] {
    RawLinkClient raw;
    if (!raw.Connect(kNonce) || !raw.SendHello()) return 1;
    if (!raw.Send(MessageType::AutomationRequest, Payload("tool", "t"), "r1")) return 2;
    return firstMayLeave.Await() ? 0 : 3;
  });
  ChildProcess second([&] {
    if (!secondMayConnect.Await()) return 1;
    RawLinkClient raw;
    if (!raw.Connect(kNonce) || !raw.SendHello()) return 2;
    if (!raw.Send(MessageType::AutomationRequest, Payload("tool", "t"), "r2")) return 3;
    for (;;) {
      const auto message = raw.ReadMessage();
      if (!message) return 4;
      if (message->type != MessageType::AutomationResponse) continue;
      return message->payload.Member("request_id").StringOr("") == "r2" ? 0 : 5;
    }
  });
  ASSERT_TRUE(server_.Start(ServerConfig()));
  const std::vector<LinkMessage> fromFirst = Receive(1);
  ASSERT_EQ(fromFirst.size(), 1u);
  const std::uint64_t firstConnection = fromFirst[0].connection;
  firstMayLeave.Give();
  EXPECT_EQ(first.Wait(), 0);
  ASSERT_TRUE(Eventually([&] { return server_.CurrentConnection() != firstConnection; }));
  EXPECT_FALSE(server_.Send(MessageType::AutomationResponse, Payload("request_id", "r1"), {},
                            firstConnection));
  secondMayConnect.Give();
  const std::vector<LinkMessage> fromSecond = Receive(1);
  ASSERT_EQ(fromSecond.size(), 1u);
  EXPECT_NE(fromSecond[0].connection, firstConnection);
  EXPECT_TRUE(server_.Send(MessageType::AutomationResponse, Payload("request_id", "r2"), {},
                           fromSecond[0].connection));
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(Eventually([&] { return !server_.IsPeerReady(); }));
}

TEST_F(LinkEndpointTest, ClientEndpointsTakeTurnsAndCheckTheServersProcess) {
  const auto clientBody = [](const std::string& requestId) {
    return [requestId] {
      LinkEndpoint client;
      LinkEndpointConfig config;
      config.applicationId = "cli";
      config.sessionNonce = kNonce;
      config.peerProcessId = static_cast<std::uint64_t>(getppid());
      config.maxQueuedMessages = 32;
      config.reconnectDelayMs = 50;
      if (!client.Start(config)) return 1;
      if (!Eventually([&] { return client.IsPeerReady(); })) return 2;
      if (!client.Send(MessageType::AutomationRequest, Payload("request_id", requestId))) return 3;
      bool answered = false;
      Eventually([&] {
        for (const LinkMessage& message : client.DrainReceived()) {
          answered = answered || message.payload.Member("request_id").StringOr("") == requestId;
        }
        return answered;
      });
      client.Stop();
      return answered ? 0 : 4;
    };
  };
  ChildProcess a(clientBody("a"));
  ChildProcess b(clientBody("b"));
  ASSERT_TRUE(server_.Start(ServerConfig()));
  std::vector<std::string> answered;
  Eventually([&] {
    for (const LinkMessage& request : server_.DrainReceived()) {
      const std::string id = request.payload.Member("request_id").StringOr("");
      server_.Send(MessageType::AutomationResponse, Payload("request_id", id), {},
                   request.connection);
      answered.push_back(id);
    }
    return answered.size() == 2;
  });
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
}

}  // namespace
}  // namespace crl::link
