#include "automation/results/tool_result.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace crl::automation {
namespace {

TEST(ToolCallResult, FactoriesFillTheirHalfOnly) {
  const ToolCallResult failure = ToolCallResult::Failure("busy", "Try later.");
  EXPECT_FALSE(failure.ok);
  EXPECT_EQ(failure.result, platform::Json::MakeObject());
  EXPECT_EQ(failure.errorCode, "busy");
  EXPECT_TRUE(failure.images.empty());
  const ToolCallResult array = ToolCallResult::Success(platform::Json::MakeArray());
  EXPECT_TRUE(array.ok);
  EXPECT_EQ(array.result.Kind(), platform::JsonKind::kArray);
  EXPECT_TRUE(array.errorCode.empty());
}

TEST(DeferredReply, OnlyTheFirstCompletionOfALiveCallCounts) {
  DeferredReply stateless;
  EXPECT_TRUE(stateless.IsCancelled());
  stateless.Complete(ToolCallResult::Success(1));

  auto state = std::make_shared<DeferredReply::State>();
  const DeferredReply reply(state);
  EXPECT_FALSE(reply.IsCancelled());
  reply.Complete(ToolCallResult::Success(1));
  reply.Complete(ToolCallResult::Success(2));
  ASSERT_TRUE(state->completed.load());
  EXPECT_EQ(state->result->result, platform::Json(1));
  EXPECT_FALSE(reply.IsCancelled());

  auto late = std::make_shared<DeferredReply::State>();
  late->cancelled = true;
  DeferredReply(late).Complete(ToolCallResult::Success(3));
  EXPECT_FALSE(late->claimed.load());
  EXPECT_FALSE(late->result.has_value());
  EXPECT_TRUE(DeferredReply(late).IsCancelled());
}

TEST(DeferredReply, RacingCompletersStoreExactlyOneResult) {
  for (int round = 0; round < 50; ++round) {
    auto state = std::make_shared<DeferredReply::State>();
    std::vector<std::thread> completers;
    for (int i = 0; i < 4; ++i) {
      completers.emplace_back(
          [reply = DeferredReply(state), i] { reply.Complete(ToolCallResult::Success(i)); });
    }
    for (std::thread& thread : completers)
      thread.join();
    ASSERT_TRUE(state->completed.load());
    std::lock_guard lock(state->mutex);
    EXPECT_TRUE(state->result.has_value());
  }
}

}  // namespace
}  // namespace crl::automation
