#include "automation/link/link_message.h"

#include <gtest/gtest.h>

#include <string>

namespace crl::link {
namespace {

using platform::Json;

TEST(LinkMessage, EncodesOneSortedLine) {
  LinkMessage message;
  message.id = "cli-1";
  message.type = MessageType::AutomationRequest;
  message.sender = "cli";
  message.payload = Json::MakeObject();
  message.payload.Set("tool", "status");
  message.payload.Set("note", "two\nlines");
  const std::string line = EncodeLinkMessage(message);
  EXPECT_EQ(line, R"({"id":"cli-1","payload":{"note":"two\nlines","tool":"status"},)"
                  R"("protocol":"crl-link","sender":"cli","type":"AutomationRequest","version":1})"
                  "\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1);

  LinkMessage decoded;
  ASSERT_TRUE(DecodeLinkMessage(std::string_view(line).substr(0, line.size() - 1), &decoded));
  EXPECT_EQ(decoded.id, "cli-1");
  EXPECT_EQ(decoded.type, MessageType::AutomationRequest);
  EXPECT_EQ(decoded.sender, "cli");
  EXPECT_EQ(decoded.payload, message.payload);
}

TEST(LinkMessage, DecodingChecksEveryLineInOrder) {
  const std::string tail = R"(,"payload":{},"sender":"s","type":"Hello"})";
  struct Case {
    std::string line;
    const char* reason;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({"protocol":"crl-link","version":1,"id":"a")" + tail, nullptr},
      {R"({"protocol":"crl-link","version":1.0,"id":"a")" + tail, nullptr},
      {R"({"protocol":"crl-link","version":1.4,"id":"a")" + tail, nullptr},
      {R"({"protocol":"crl-link","version":1,"id":"a","nonce":"x")" + tail, nullptr},
      {R"({"protocol":"crl-link","version":2,"id":"a")" + tail,
       "link protocol or version does not match"},
      {R"({"protocol":"crl-link","id":"a")" + tail, "link protocol or version does not match"},
      {R"({"protocol":"CRL-LINK","version":1,"id":"a")" + tail,
       "link protocol or version does not match"},
      {R"({"protocol":"crl-link","version":1,"id":"")" + tail,
       "link message has invalid required fields"},
      {R"({"protocol":"crl-link","version":1,"id":"a","payload":{},"sender":"","type":"Hello"})",
       "link message has invalid required fields"},
      {R"({"protocol":"crl-link","version":1,"id":"a","payload":{},"sender":"s","type":"hello"})",
       "link message has invalid required fields"},
      {R"({"protocol":"crl-link","version":1,"id":"a","payload":{},"sender":"s","type":"Unknown"})",
       "link message has invalid required fields"},
      {R"({"protocol":"crl-link","version":1,"id":"a","payload":[],"sender":"s","type":"Hello"})",
       "link message has invalid required fields"},
      {R"({"protocol":"crl-link","version":1,"id":"a","payload":"x","sender":"s","type":"Hello"})",
       "link message has invalid required fields"},
      {R"({"protocol":"crl-link","version":1,"id":"a","sender":"s","type":"Hello"})",
       "link message has invalid required fields"},
      {"[]", "link message is not an object"},
      {"42", "link message is not an object"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    LinkMessage out;
    std::string reason = "untouched";
    const bool ok = DecodeLinkMessage(test.line, &out, &reason);
    EXPECT_EQ(ok, test.reason == nullptr);
    if (test.reason != nullptr) {
      EXPECT_EQ(reason, test.reason);
    }
  }
}

TEST(LinkMessage, SyntaxErrorsCarryTheReadersTextAndNoOutputFailsQuietly) {
  LinkMessage out;
  std::string reason;
  EXPECT_FALSE(DecodeLinkMessage("{\"id\":", &out, &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason, "link message is not an object");
  EXPECT_FALSE(DecodeLinkMessage("{}", nullptr, &reason));
}

TEST(LinkMessage, TypeNamesRoundTripAndEverythingElseIsUnknown) {
  for (int number = 0; number < 8; ++number) {
    const auto type = static_cast<MessageType>(number);
    EXPECT_EQ(ParseMessageType(MessageTypeName(type)), type);
  }
  EXPECT_EQ(MessageTypeName(MessageType::Unknown), "Unknown");
  EXPECT_EQ(MessageTypeName(static_cast<MessageType>(200)), "Unknown");
  for (const char* text : {"Unknown", "", "hello", "HELLO", "Hello "}) {
    EXPECT_EQ(ParseMessageType(text), MessageType::Unknown) << text;
  }
}

TEST(LinkMessage, TransportSyncPayloadNamesTheActionAndKeepsNumberKinds) {
  const struct {
    TransportAction action;
    const char* name;
  } cases[] = {{TransportAction::Play, "play"},
               {TransportAction::Stop, "stop"},
               {TransportAction::Seek, "seek"},
               {static_cast<TransportAction>(7), "stop"}};
  for (const auto& test : cases) {
    const Json payload = MakeTransportSyncPayload(test.action, -5, 2.0);
    EXPECT_EQ(payload.Member("action").StringOr(""), test.name);
    EXPECT_EQ(payload.Member("positionTicks").Kind(), platform::JsonKind::kInt);
    EXPECT_EQ(payload.Member("positionTicks").IntOr(0), -5);
    EXPECT_EQ(payload.Member("rate").Kind(), platform::JsonKind::kDouble);
  }
}

}  // namespace
}  // namespace crl::link
