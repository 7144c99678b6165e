#include <gtest/gtest.h>

#include <vector>

#include "gpu/runtime/tests/runtime_fixture.h"

namespace crl::gpu {
namespace {

using testing::kDeadlineMs;
using testing::MakeRuntime;
using testing::MakeTexture;
using testing::StalledQueue;

FrameGraphResource Transient(const char* name,
                             TextureFormat format = TextureFormat::B8G8R8A8Unorm) {
  FrameGraphResource resource;
  resource.name = name;
  resource.width = 3;
  resource.height = 2;
  resource.format = format;
  resource.transient = 1;
  resource.usage = kUsageRenderTarget;
  return resource;
}

FrameGraphResource Imported(const char* name) {
  FrameGraphResource resource;
  resource.name = name;
  return resource;
}

FrameGraphPlan InOrder(std::size_t passes) {
  FrameGraphPlan plan;
  for (std::uint32_t i = 0; i < passes; ++i)
    plan.order.push_back(i);
  return plan;
}

TEST(FrameGraph, AGraphWithoutPassesStillMakesItsTexturesAndSubmits) {
  auto runtime = MakeRuntime();
  FrameGraphDesc graph;
  graph.resources = {Transient("a"), Transient("b")};
  const SubmitTicket ticket = runtime->ExecuteFrameGraph(InOrder(0), graph, {}, {});
  ASSERT_TRUE(ticket.IsValid());
  EXPECT_EQ(runtime->Wait(ticket, kDeadlineMs), TicketStatus::Complete);
  EXPECT_TRUE(runtime->LastTransitions(QueueKind::Direct).empty());
}

TEST(FrameGraph, RefusalsGiveTheInvalidTicket) {
  auto runtime = MakeRuntime();
  FrameGraphDesc graph;
  graph.resources = {Transient("a")};
  FrameGraphPlan problems = InOrder(0);
  problems.problems.push_back("cycle");
  EXPECT_FALSE(runtime->ExecuteFrameGraph(problems, graph, {}, {}).IsValid());
  FrameGraphDesc noFormat;
  noFormat.resources = {Transient("a", TextureFormat::None)};
  EXPECT_FALSE(runtime->ExecuteFrameGraph(InOrder(0), noFormat, {}, {}).IsValid());
  runtime->MarkDeviceLost();
  EXPECT_FALSE(runtime->ExecuteFrameGraph(InOrder(0), graph, {}, {}).IsValid());
}

TEST(FrameGraph, EachAccessMovesItsResourceOnlyWhenTheStateChanges) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> kinds;  // accesses of resource 0, one pass each
    std::vector<ResourceState> states;
  };
  using S = ResourceState;
  const std::vector<Case> cases = {
      {"render target twice by two kinds", {2, 4}, {S::RenderTarget, S::Common}},
      {"every kind in turn",
       {0, 1, 2, 3, 4, 5, 9},
       {S::CopySource, S::PixelShaderResource, S::RenderTarget, S::UnorderedAccess, S::RenderTarget,
        S::CopyDestination, S::Common}},
      {"kinds without a state", {6, 200}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto runtime = MakeRuntime();
    FrameGraphDesc graph;
    graph.resources = {Transient("a")};
    for (std::uint8_t kind : c.kinds)
      graph.passes.push_back({"pass", {{0, kind}}});
    ASSERT_TRUE(runtime->ExecuteFrameGraph(InOrder(c.kinds.size()), graph, {}, {}).IsValid());
    std::vector<ResourceState> states;
    ResourceState previous = S::Common;
    for (const TransitionRecord& record : runtime->LastTransitions(QueueKind::Direct)) {
      EXPECT_EQ(record.before, previous);
      states.push_back(record.after);
      previous = record.after;
    }
    EXPECT_EQ(states, c.states);
  }
}

TEST(FrameGraph, PassesClearAndCopyAsTheirCallbackAsks) {
  auto runtime = MakeRuntime();
  const ResourceHandle output = MakeTexture(*runtime, 3, 2);
  FrameGraphDesc graph;
  graph.resources = {Transient("scratch"), Imported("output")};
  graph.passes = {{"clear", {{0, 2}}}, {"copy", {{0, 0}, {1, 5}, {7, 1}}}};
  std::vector<std::uint64_t> counts;
  std::vector<bool> lastUsable;
  const PassCallback callback = [&](const PassContext& context) {
    counts.push_back(context.handleCount);
    lastUsable.push_back(context.handles[context.handleCount - 1].IsUsable());
    PassResult result;
    if (context.passIndex == 0) {
      result.clearAccess = 0;
      result.clearColor = {0.0f, 0.0f, 1.0f, 1.0f};
    } else {
      result.copySourceAccess = 0;
      result.copyDestAccess = 1;
      result.clearAccess = 3;  // the access count: ignored
    }
    return result;
  };
  const SubmitTicket ticket =
      runtime->ExecuteFrameGraph(InOrder(2), graph, {ResourceHandle{}, output}, callback);
  ASSERT_TRUE(ticket.IsValid());
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(lastUsable, (std::vector<bool>{true, false}));  // index 7 is out of range
  std::vector<std::byte> pixels;
  ASSERT_TRUE(runtime->ReadbackTexture(output, pixels, kDeadlineMs));
  ASSERT_EQ(pixels.size(), 24u);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(static_cast<int>(pixels[i]), 255);  // blue
    EXPECT_EQ(static_cast<int>(pixels[i + 2]), 0);
  }
}

TEST(FrameGraph, WithoutFreeSlotsClearsAreSkippedButCopiesRun) {
  auto runtime = MakeRuntime();
  const ResourceHandle source = MakeTexture(*runtime, 3, 2);
  const ResourceHandle destination = MakeTexture(*runtime, 3, 2);
  ASSERT_EQ(runtime->Wait(runtime->ClearTexture(source, {1, 0, 0, 1}), kDeadlineMs),
            TicketStatus::Complete);
  ASSERT_EQ(runtime->Wait(runtime->ClearTexture(destination, {0, 1, 0, 1}), kDeadlineMs),
            TicketStatus::Complete);
  SubmitTicket pending;
  {
    StalledQueue stall(*runtime, QueueKind::Compute);
    pending = runtime->Signal(QueueKind::Compute);
    for (std::uint32_t i = 0; i < RuntimeSoftware::kRenderTargetSlots; ++i)
      runtime->ReleaseRenderTargetSlot(*runtime->AcquireRenderTargetSlot(), pending);
    FrameGraphDesc graph;
    graph.resources = {Imported("source"), Imported("destination")};
    graph.passes = {{"clear then copy", {{0, 0}, {1, 5}}}};
    const PassCallback callback = [](const PassContext&) {
      PassResult result;
      result.clearAccess = 1;
      result.clearColor = {0, 0, 1, 1};
      result.copySourceAccess = 0;
      result.copyDestAccess = 1;
      return result;
    };
    ASSERT_TRUE(
        runtime->ExecuteFrameGraph(InOrder(1), graph, {source, destination}, callback).IsValid());
    std::vector<std::byte> pixels;
    ASSERT_TRUE(runtime->ReadbackTexture(destination, pixels, kDeadlineMs));
    EXPECT_EQ(static_cast<int>(pixels[2]), 255);  // the source's red, not the clear's blue
    EXPECT_EQ(static_cast<int>(pixels[0]), 0);
  }
}

}  // namespace
}  // namespace crl::gpu
