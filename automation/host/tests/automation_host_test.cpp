#include "automation/host/automation_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/host/tests/host_fixture.h"

namespace crl::automation {
namespace {

using platform::Json;
using testing::ErrorCode;
using testing::ErrorMessage;

Json Parse(const std::string& text) {
  Json value;
  EXPECT_TRUE(Json::Parse(text, &value)) << text;
  return value;
}

ToolDefinition Tool(std::string name, Json schema) {
  ToolDefinition tool;
  tool.name = std::move(name);
  tool.inputSchema = std::move(schema);
  return tool;
}

// A small tool table of every mode: the host knows nothing of the editor's tools.
std::vector<ToolDefinition> Tools() {
  Json text = Json::MakeObject();
  text.Set("text", StringSchema());
  Json id = Json::MakeObject();
  id.Set("id", StringSchema());
  Json value = Json::MakeObject();
  value.Set("value", IntegerSchema(-10));
  Json size = Json::MakeObject();
  size.Set("size", IntegerSchema(0));
  Json now = Json::MakeObject();
  now.Set("now", BooleanSchema());

  std::vector<ToolDefinition> tools = {
      Tool("echo", ObjectSchema(text)),  Tool("needs_id", ObjectSchema(id, {"id"})),
      Tool("slow", NoArgumentsSchema()), Tool("prep", ObjectSchema(value, {"value"})),
      Tool("later", ObjectSchema(now)),  Tool("big", ObjectSchema(size)),
  };
  tools[2].offThread = true;
  tools[3].prepared = true;
  tools[4].deferred = true;
  return tools;
}

class AutomationHostTest : public testing::HostFixture {
 protected:
  AutomationHostConfig FullConfig() {
    AutomationHostConfig config = BaseConfig();
    config.tools = Tools();
    config.call = [](std::string_view tool, const Json& arguments) {
      if (tool == "big") {
        Json result = Json::MakeObject();
        result.Set("s",
                   std::string(static_cast<std::size_t>(arguments.Member("size").IntOr(0)), 'x'));
        return ToolCallResult::Success(std::move(result));
      }
      return ToolCallResult::Success(arguments);
    };
    config.callOffThread = [this](std::string_view, const Json&, const std::atomic<bool>&) {
      entered_.Add();
      release_.Wait();
      return ToolCallResult::Success("slow done");
    };
    config.prepare = [](std::string_view, const Json& arguments, const std::atomic<bool>&) {
      const std::int64_t value = arguments.Member("value").IntOr(0);
      PreparedToolCall prepared;
      if (value < 0) prepared.result = ToolCallResult::Failure("refused", "Negative.");
      if (value > 0) prepared.state = std::make_shared<std::int64_t>(value);
      return prepared;
    };
    config.commit = [](std::string_view, std::shared_ptr<void> state) {
      return ToolCallResult::Success(*std::static_pointer_cast<std::int64_t>(state) * 10);
    };
    config.callDeferred = [this](std::string_view, const Json& arguments, DeferredReply reply) {
      if (arguments.Member("now").BoolOr(false)) reply.Complete(ToolCallResult::Success("now"));
      deferred_.push_back(reply);
    };
    return config;
  }

  platform::test_sync::Gate release_;
  platform::test_sync::Counter entered_;
  std::vector<DeferredReply> deferred_;
};

TEST_F(AutomationHostTest, EveryRequestGetsExactlyOneAnswerInItsMode) {
  AutomationHost host(FullConfig());
  ASSERT_TRUE(host.Start());
  Connect(host);
  release_.Open();
  const struct {
    const char* id;
    const char* tool;
    const char* arguments;  // nullptr: no "arguments" member
    const char* result;     // the result's compact JSON, or nullptr for a failure
    const char* code;
    const char* message;
  } cases[] = {
      {"a", "", "{}", nullptr, "invalid_argument", "automation request is missing a tool name"},
      {"b", "nope", "{}", nullptr, "unknown_tool", "unknown tool: nope"},
      {"c", "echo", R"({"text":"hi"})", R"({"text":"hi"})", "", ""},
      {"d", "echo", R"({"text":1})", nullptr, "invalid_argument",
       "`text` takes text, and got a whole number."},
      {"e", "needs_id", nullptr, nullptr, "invalid_argument", "`id` is required."},
      {"f", "prep", R"({"value":"x"})", nullptr, "invalid_argument",
       "`value` takes a whole number, and got text."},
      {"g", "prep", R"({"value":4})", "40", "", ""},
      {"h", "prep", R"({"value":-1})", nullptr, "refused", "Negative."},
      {"i", "prep", R"({"value":0})", nullptr, "failed",
       "the automation call produced no prepared state"},
      {"j", "slow", "{}", R"("slow done")", "", ""},
      {"k", "later", R"({"now":true})", R"("now")", "", ""},
      {"l", "Echo", "{}", nullptr, "unknown_tool", "unknown tool: Echo"},
  };
  for (const auto& test : cases) {
    Request(test.id, test.tool,
            test.arguments ? std::optional<Json>(Parse(test.arguments)) : std::nullopt);
  }
  const auto replies = Replies(host, std::size(cases));
  ASSERT_EQ(replies.size(), std::size(cases));
  for (const auto& test : cases) {
    SCOPED_TRACE(test.id);
    const Json& reply = replies.at(test.id);
    EXPECT_EQ(reply.Member("ok").BoolOr(false), test.result != nullptr);
    if (test.result != nullptr) {
      EXPECT_EQ(reply.Member("result").Dump(0), test.result);
      EXPECT_FALSE(reply.Contains("error"));
    } else {
      EXPECT_EQ(ErrorCode(reply), test.code);
      EXPECT_EQ(ErrorMessage(reply), test.message);
      EXPECT_FALSE(reply.Contains("result"));
    }
  }
  // Nothing more comes: each request was answered once.
  host.PumpRequests();
  EXPECT_TRUE(client_.DrainReceived().empty());
}

TEST_F(AutomationHostTest, MissingApplicationFunctionsAnswerAppUnavailable) {
  AutomationHostConfig config = BaseConfig();
  config.tools = Tools();
  AutomationHost host(std::move(config));
  ASSERT_TRUE(host.Start());
  Connect(host);
  const struct {
    const char* id;
    const char* tool;
    const char* arguments;
    const char* message;
  } cases[] = {
      {"sync", "echo", "{}", "this application's automation is unavailable"},
      // An off-thread tool without its function runs as a synchronous call.
      {"off", "slow", "{}", "this application's automation is unavailable"},
      {"prep", "prep", R"({"value":1})", "this application's prepared automation is unavailable"},
      {"later", "later", "{}", "this application's deferred automation is unavailable"},
  };
  for (const auto& test : cases)
    Request(test.id, test.tool, Parse(test.arguments));
  const auto replies = Replies(host, std::size(cases));
  for (const auto& test : cases) {
    EXPECT_EQ(ErrorCode(replies.at(test.id)), "app_unavailable") << test.id;
    EXPECT_EQ(ErrorMessage(replies.at(test.id)), test.message) << test.id;
  }
}

TEST_F(AutomationHostTest, TheFixedOneSecondWindowCountsEveryRequest) {
  AutomationHost host(FullConfig());
  ASSERT_TRUE(host.Start());
  Connect(host);
  for (int i = 0; i < 129; ++i)
    Request(std::to_string(i), "unknown");
  auto replies = Replies(host, 129);
  ASSERT_EQ(replies.size(), 129u);
  for (int i = 0; i < 128; ++i)
    EXPECT_EQ(ErrorCode(replies[std::to_string(i)]), "unknown_tool") << i;
  EXPECT_EQ(ErrorCode(replies["128"]), "rate_limited");
  EXPECT_EQ(ErrorMessage(replies["128"]),
            "this application accepts at most 128 automation calls per second");

  now_ += 999'999'999;
  Request("early", "echo");
  EXPECT_EQ(ErrorCode(Replies(host, 1)["early"]), "rate_limited");
  now_ += 1;
  Request("again", "echo");
  EXPECT_TRUE(Replies(host, 1)["again"].Member("ok").BoolOr(false));
}

TEST_F(AutomationHostTest, BoundedQueuesAnswerBusy) {
  AutomationHost host(FullConfig());
  ASSERT_TRUE(host.Start());
  Connect(host);
  Request("running", "slow");
  ASSERT_TRUE(platform::test_sync::Eventually([&] {
    host.PumpRequests();
    return entered_.Value() == 1;
  }));
  for (int i = 0; i < 17; ++i)
    Request("wait" + std::to_string(i), "slow");
  auto replies = Replies(host, 1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(ErrorCode(replies["wait16"]), "busy");
  EXPECT_EQ(ErrorMessage(replies["wait16"]), "the bounded automation work queue is full");
  release_.Open();
  replies = Replies(host, 17);
  EXPECT_EQ(replies.size(), 17u);
  for (const auto& [id, reply] : replies)
    EXPECT_TRUE(reply.Member("ok").BoolOr(false)) << id;

  for (int i = 0; i < 17; ++i)
    Request("later" + std::to_string(i), "later");
  replies = Replies(host, 1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(ErrorMessage(replies["later16"]), "the bounded deferred automation queue is full");
}

TEST_F(AutomationHostTest, DeferredCallsMeetTheirDeadlineOrVanishWithTheirClient) {
  AutomationHost host(FullConfig());
  ASSERT_TRUE(host.Start());
  Connect(host);
  Request("slowpoke", "later");
  ASSERT_TRUE(platform::test_sync::Eventually([&] {
    host.PumpRequests();
    return deferred_.size() == 1;
  }));
  now_ += 25'000'000'000 - 1;
  host.PumpRequests();
  EXPECT_FALSE(deferred_[0].IsCancelled());
  now_ += 1;
  const Json reply = Replies(host, 1)["slowpoke"];
  EXPECT_EQ(ErrorCode(reply), "timeout");
  EXPECT_EQ(ErrorMessage(reply), "later did not finish inside the automation deadline");
  EXPECT_TRUE(deferred_[0].IsCancelled());
  deferred_[0].Complete(ToolCallResult::Success("too late"));

  Request("orphan", "later");
  ASSERT_TRUE(platform::test_sync::Eventually([&] {
    host.PumpRequests();
    return deferred_.size() == 2;
  }));
  client_.Stop();
  ASSERT_TRUE(platform::test_sync::Eventually([&] {
    host.PumpRequests();
    return deferred_[1].IsCancelled();
  }));
  EXPECT_TRUE(client_.DrainReceived().empty());
}

TEST_F(AutomationHostTest, TheReplyBudgetHoldsToTheByte) {
  AutomationHost host(FullConfig());
  ASSERT_TRUE(host.Start());
  Connect(host);
  Json empty = Json::MakeObject();
  empty.Set("s", "");
  const std::size_t base = BuildReplyJson("y", ToolCallResult::Success(empty)).Dump(0).size();
  const std::int64_t fits = static_cast<std::int64_t>(kReplyBudgetBytes - base);
  Request("y", "big", Parse(R"({"size":)" + std::to_string(fits) + "}"));
  Request("z", "big", Parse(R"({"size":)" + std::to_string(fits + 1) + "}"));
  auto replies = Replies(host, 2);
  EXPECT_TRUE(replies["y"].Member("ok").BoolOr(false));
  EXPECT_EQ(replies["y"].Dump(0).size(), kReplyBudgetBytes);
  EXPECT_EQ(ErrorCode(replies["z"]), "response_too_large");
  EXPECT_EQ(ErrorMessage(replies["z"]),
            "the encoded reply exceeds the 6 MiB automation budget; request a smaller max_width "
            "or fewer image details");
}

TEST(ReplyJson, CarriesImagesAsBase64OnlyOnSuccess) {
  ToolCallResult success = ToolCallResult::Success(Json::MakeObject());
  success.images.push_back(ToolImage{"image/png", {1, 2, 3}});
  EXPECT_EQ(
      BuildReplyJson("7", success).Dump(0),
      R"({"images":[{"data":"AQID","mime_type":"image/png"}],"ok":true,"request_id":"7","result":{}})");
  ToolCallResult failure = ToolCallResult::Failure("busy", "Later.");
  failure.images = success.images;
  EXPECT_EQ(BuildReplyJson("", failure).Dump(0),
            R"({"error":{"code":"busy","message":"Later."},"ok":false,"request_id":""})");
  const std::string nonce = MakeSessionNonce();
  EXPECT_EQ(nonce.size(), 64u);
  EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(nonce, MakeSessionNonce());
}

}  // namespace
}  // namespace crl::automation
