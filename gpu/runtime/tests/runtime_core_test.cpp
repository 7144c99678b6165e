#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/runtime/tests/runtime_fixture.h"

namespace crl::gpu {
namespace {

using testing::kDeadlineMs;
using testing::MakeRuntime;
using testing::StalledQueue;

constexpr std::uint64_t kRing = RuntimeSoftware::kRingBytes;

SubmitTicket CompletedTicket(RuntimeSoftware& runtime) {
  const SubmitTicket ticket = runtime.Signal(QueueKind::Direct);
  EXPECT_EQ(runtime.Wait(ticket, kDeadlineMs), TicketStatus::Complete);
  return ticket;
}

TEST(RuntimeQueues, TheSoftwareDeviceOffersDirectComputeAndCopyQueuesOnly) {
  // It has no video engines: a video queue would take tickets and threads for work that nothing
  // can run.
  auto runtime = MakeRuntime();
  const struct {
    QueueKind kind;
    bool present;
  } cases[] = {{QueueKind::Direct, true},         {QueueKind::Compute, true},
               {QueueKind::Copy, true},           {QueueKind::VideoDecode, false},
               {QueueKind::VideoProcess, false},  {QueueKind::VideoEncode, false},
               {static_cast<QueueKind>(6), false}};
  for (const auto& c : cases) {
    const auto k = static_cast<std::uint32_t>(c.kind);
    EXPECT_EQ(runtime->HasQueue(c.kind), c.present) << k;
    EXPECT_EQ(runtime->QueueExecutor(c.kind) != nullptr, c.present) << k;
    const ObjectId id = runtime->QueueId(c.kind);
    EXPECT_EQ(id.IsValid(), c.present) << k;
    const SubmitTicket ticket = runtime->Signal(c.kind);
    EXPECT_EQ(ticket.IsValid(), c.present) << k;
    if (!c.present) continue;
    EXPECT_EQ(id.slot, k);
    EXPECT_EQ(id.generation, runtime->Epoch());
    EXPECT_EQ(runtime->DescribeQueue(id).kind, c.kind);
    EXPECT_EQ(runtime->Wait(ticket, kDeadlineMs), TicketStatus::Complete) << k;
  }
  EXPECT_FALSE(runtime->QueueWait(QueueKind::VideoDecode, CompletedTicket(*runtime)));
}

TEST(RuntimeQueues, AQueueThatCannotBeMadeLeavesTheNextKindTheNextSlot) {
  auto runtime = MakeRuntime([](soft::Device& device) {
    device.Faults().FailNext(soft::FaultKind::CommandQueue, soft::kFail, 1);
  });
  EXPECT_EQ(runtime->QueueId(QueueKind::Direct).slot, 0u);
  EXPECT_FALSE(runtime->HasQueue(QueueKind::Compute));
  EXPECT_FALSE(runtime->Signal(QueueKind::Compute).IsValid());
  EXPECT_EQ(runtime->QueueId(QueueKind::Copy).slot, 1u);
  // An absent queue is described as nothing.
  const QueueDescription none = runtime->DescribeQueue(ObjectId{});
  EXPECT_FALSE(none.id.IsValid());
  EXPECT_EQ(none.lastSignaled, 0u);
}

TEST(RuntimeTickets, StatusFollowsTheQueueWork) {
  auto runtime = MakeRuntime();
  EXPECT_EQ(runtime->Status(SubmitTicket::Invalid()), TicketStatus::Invalid);
  const SubmitTicket done = CompletedTicket(*runtime);
  EXPECT_EQ(done.value, 1u);
  SubmitTicket beyond = done;
  beyond.value = 5;  // never signalled
  EXPECT_EQ(runtime->Status(beyond), TicketStatus::Invalid);

  StalledQueue stall(*runtime, QueueKind::Direct);
  const SubmitTicket pending = runtime->Signal(QueueKind::Direct);
  EXPECT_EQ(runtime->Status(pending), TicketStatus::Pending);
  EXPECT_EQ(runtime->Wait(pending, 0), TicketStatus::Pending);
  const SubmitTicket both[] = {done, pending};
  EXPECT_FALSE(runtime->AllComplete(both, 2));
  EXPECT_TRUE(runtime->AllComplete(both, 1));
  const QueueDescription described = runtime->DescribeQueue(runtime->QueueId(QueueKind::Direct));
  EXPECT_EQ(described.lastSignaled, 2u);
  EXPECT_EQ(described.completed, 1u);
  stall.Resume();
  EXPECT_EQ(runtime->Wait(pending, kDeadlineMs), TicketStatus::Complete);
  EXPECT_TRUE(runtime->AllComplete(both, 2));
}

TEST(RuntimeTickets, ATicketOfAnotherRuntimeIsInvalidAndCannotBeWaitedOn) {
  auto mine = MakeRuntime();
  auto other = MakeRuntime();
  const SubmitTicket foreign = CompletedTicket(*other);
  EXPECT_EQ(mine->Status(foreign), TicketStatus::Invalid);
  EXPECT_FALSE(mine->QueueWait(QueueKind::Direct, foreign));
  EXPECT_FALSE(mine->AllComplete(&foreign, 1));
  EXPECT_NE(mine->Identity().runtimeId, other->Identity().runtimeId);
}

TEST(RuntimeTickets, AQueueWaitHoldsTheQueueNotTheCaller) {
  auto runtime = MakeRuntime();
  StalledQueue stall(*runtime, QueueKind::Copy);
  const SubmitTicket copy = runtime->Signal(QueueKind::Copy);
  ASSERT_TRUE(runtime->QueueWait(QueueKind::Direct, copy));
  const SubmitTicket after = runtime->Signal(QueueKind::Direct);
  EXPECT_EQ(runtime->Wait(after, 50), TicketStatus::Pending);
  stall.Resume();
  EXPECT_EQ(runtime->Wait(after, kDeadlineMs), TicketStatus::Complete);
  EXPECT_FALSE(runtime->QueueWait(static_cast<QueueKind>(6), copy));
}

TEST(RuntimeTickets, MarkingTheDeviceLostAbandonsPendingWorkAndFreesWhatItGuarded) {
  auto runtime = MakeRuntime();
  StalledQueue stall(*runtime, QueueKind::Direct);
  // An allocator and a render-target slot held by pending work.
  const auto list = runtime->AcquireList(QueueKind::Direct);
  ASSERT_TRUE(list);
  const SubmitTicket pending = runtime->Submit(*list);
  ASSERT_TRUE(pending.IsValid());
  std::vector<RenderTargetSlot> slots;
  for (std::uint32_t i = 0; i < RuntimeSoftware::kRenderTargetSlots; ++i) {
    const auto slot = runtime->AcquireRenderTargetSlot();
    ASSERT_TRUE(slot);
    runtime->ReleaseRenderTargetSlot(*slot, pending);
  }
  EXPECT_FALSE(runtime->AcquireRenderTargetSlot());
  // A ring region in flight under the pending ticket fills the ring.
  ASSERT_TRUE(runtime->AllocateUpload(kRing, 16));
  runtime->CommitUpload(pending);
  EXPECT_FALSE(runtime->AllocateUpload(16, 16));

  EXPECT_TRUE(runtime->MarkDeviceLost());
  EXPECT_FALSE(runtime->MarkDeviceLost());
  EXPECT_FALSE(runtime->IsDeviceHealthy());
  EXPECT_EQ(runtime->Status(pending), TicketStatus::Abandoned);
  EXPECT_TRUE(runtime->AllComplete(&pending, 1));
  EXPECT_FALSE(runtime->Signal(QueueKind::Direct).IsValid());
  EXPECT_TRUE(runtime->AcquireList(QueueKind::Direct));
  EXPECT_EQ(runtime->CommandAllocatorCount(), 1u);
  const auto slot = runtime->AcquireRenderTargetSlot();
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->generation, 2u);
  EXPECT_TRUE(runtime->AllocateUpload(16, 16));
}

TEST(RuntimeAllocators, AllocatorsAreReusedOnceTheirWorkFinishes) {
  auto runtime = MakeRuntime();
  {
    StalledQueue stall(*runtime, QueueKind::Direct);
    auto first = runtime->AcquireList(QueueKind::Direct);
    const SubmitTicket pending = runtime->Submit(*first);
    // The only allocator is busy: a second one is made.
    auto second = runtime->AcquireList(QueueKind::Direct);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->allocatorIndex, 1u);
    const SubmitTicket later = runtime->Submit(*second);
    stall.Resume();
    ASSERT_EQ(runtime->Wait(later, kDeadlineMs), TicketStatus::Complete);
    EXPECT_EQ(runtime->Status(pending), TicketStatus::Complete);
  }
  EXPECT_EQ(runtime->AcquireList(QueueKind::Direct)->allocatorIndex, 0u);
  // Another kind has allocators of its own.
  EXPECT_EQ(runtime->AcquireList(QueueKind::Copy)->allocatorIndex, 2u);
  EXPECT_EQ(runtime->CommandAllocatorCount(), 3u);
}

TEST(RuntimeAllocators, AListThatFailsToCloseGivesTheInvalidTicketAndFreesItsAllocator) {
  auto runtime = MakeRuntime();
  runtime->Device().Faults().FailNext(soft::FaultKind::CloseCommandList, soft::kFail);
  auto list = runtime->AcquireList(QueueKind::Direct);
  EXPECT_FALSE(runtime->Submit(*list).IsValid());
  EXPECT_EQ(runtime->AcquireList(QueueKind::Direct)->allocatorIndex, 0u);
  EXPECT_EQ(runtime->CommandAllocatorCount(), 1u);
  runtime->Device().Faults().FailNext(soft::FaultKind::CommandAllocator, soft::kOutOfMemory);
  EXPECT_FALSE(runtime->AcquireList(QueueKind::Compute));
}

TEST(RuntimeUploadRing, AllocationsWrapAtTheEndAndWaitForTheTail) {
  auto runtime = MakeRuntime();
  // An aligned end exactly at the ring's end fits; one byte more wraps to the start.
  auto a = runtime->AllocateUpload(kRing - 512, 512);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->offset, 0u);
  auto b = runtime->AllocateUpload(512, 512);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->offset, kRing - 512);
  auto c = runtime->AllocateUpload(kRing - 512, 512);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->offset, 0u);
  auto d = runtime->AllocateUpload(513, 1);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->offset, 0u);
}

TEST(RuntimeUploadRing, AWrappedRequestMustEndBeforeTheTail) {
  auto runtime = MakeRuntime();
  ASSERT_TRUE(runtime->AllocateUpload(1000, 1));
  runtime->CommitUpload(CompletedTicket(*runtime));
  StalledQueue stall(*runtime, QueueKind::Direct);
  ASSERT_TRUE(runtime->AllocateUpload(kRing - 1000, 1));
  runtime->CommitUpload(runtime->Signal(QueueKind::Direct));
  EXPECT_FALSE(runtime->AllocateUpload(1001, 1));
  const auto fits = runtime->AllocateUpload(1000, 1);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->offset, 0u);
  EXPECT_FALSE(runtime->AllocateUpload(0, 1));
}

// The spans still read by queued copies are never handed out again: neither when the tail is
// at the ring's start, nor once the span in flight has itself wrapped round the end.
TEST(RuntimeUploadRing, SpaceStillReadByQueuedWorkIsNeverGivenOut) {
  constexpr std::uint64_t kMiB = 1 << 20;
  auto runtime = MakeRuntime();
  StalledQueue stall(*runtime, QueueKind::Direct);
  ASSERT_TRUE(runtime->AllocateUpload(kRing, 16));
  runtime->CommitUpload(runtime->Signal(QueueKind::Direct));
  EXPECT_FALSE(runtime->AllocateUpload(16, 16));
  stall.Resume();
  ASSERT_EQ(runtime->Wait(runtime->Signal(QueueKind::Direct), kDeadlineMs), TicketStatus::Complete);

  // In flight: 60..64 MiB and then, wrapped, 0..10 MiB; free: 10..60 MiB.
  ASSERT_TRUE(runtime->AllocateUpload(60 * kMiB, 16));
  runtime->CommitUpload(CompletedTicket(*runtime));
  StalledQueue again(*runtime, QueueKind::Direct);
  ASSERT_TRUE(runtime->AllocateUpload(4 * kMiB, 16));
  runtime->CommitUpload(runtime->Signal(QueueKind::Direct));
  const auto wrapped = runtime->AllocateUpload(10 * kMiB, 16);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->offset, 0u);
  runtime->CommitUpload(runtime->Signal(QueueKind::Direct));
  // 55 MiB would wrap to 0 again, over the 10 MiB still to be read.
  EXPECT_FALSE(runtime->AllocateUpload(55 * kMiB, 16));
  const auto between = runtime->AllocateUpload(50 * kMiB, 16);
  ASSERT_TRUE(between);
  EXPECT_EQ(between->offset, 10 * kMiB);
}

TEST(RuntimeUploadRing, RequestsAboveTheRingGetADedicatedBuffer) {
  auto runtime = MakeRuntime();
  const auto big = runtime->AllocateUpload(kRing + 1, 16);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->offset, 0u);
  EXPECT_EQ(big->buffer->size, kRing + 1);
  const SubmitTicket ticket = CompletedTicket(*runtime);
  runtime->CommitUpload(ticket);
  // The ring itself was not used: a full-ring request still fits.
  EXPECT_TRUE(runtime->AllocateUpload(kRing, 16));
}

TEST(RuntimeSlots, ReleasedSlotsComeBackOnlyWhenTheirWorkFinishes) {
  auto runtime = MakeRuntime();
  const auto slot = runtime->AcquireRenderTargetSlot();
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->slot, 0u);
  StalledQueue stall(*runtime, QueueKind::Direct);
  const SubmitTicket pending = runtime->Signal(QueueKind::Direct);
  runtime->ReleaseRenderTargetSlot(*slot, pending);
  EXPECT_EQ(runtime->AcquireRenderTargetSlot()->slot, 1u);
  // A release of an older generation or an unknown slot changes nothing.
  runtime->ReleaseRenderTargetSlot({0, slot->generation + 5}, SubmitTicket::Invalid());
  runtime->ReleaseRenderTargetSlot({64, 1}, SubmitTicket::Invalid());
  EXPECT_EQ(runtime->AcquireRenderTargetSlot()->slot, 2u);
  stall.Resume();
  ASSERT_EQ(runtime->Wait(pending, kDeadlineMs), TicketStatus::Complete);
  const auto reused = runtime->AcquireRenderTargetSlot();
  EXPECT_EQ(reused->slot, 0u);
  EXPECT_EQ(reused->generation, slot->generation + 1);
  // An invalid ticket frees the slot at once.
  runtime->ReleaseRenderTargetSlot(*reused, SubmitTicket::Invalid());
  EXPECT_EQ(runtime->AcquireRenderTargetSlot()->slot, 0u);
}

TEST(RuntimeSlots, WithoutTheRenderTargetHeapNoSlotIsGiven) {
  auto runtime = MakeRuntime([](soft::Device& device) {
    device.Faults().FailNext(soft::FaultKind::DescriptorHeap, soft::kOutOfMemory);
  });
  EXPECT_FALSE(runtime->AcquireRenderTargetSlot());
}

TEST(RuntimeInterface, SmallOperationsAnswerAsDocumented) {
  auto runtime = MakeRuntime();
  EXPECT_FALSE(runtime->SupportsFormat(TextureFormat::None));
  EXPECT_TRUE(runtime->SupportsFormat(static_cast<TextureFormat>(999)));
  std::string error;
  EXPECT_FALSE(runtime->CreateRenderPipeline(nullptr, &error).IsValid());
  EXPECT_EQ(error, "This GPU backend does not implement render pipeline creation yet.");
  EXPECT_FALSE(runtime->CreateRenderPipeline(nullptr, nullptr).IsValid());
  EXPECT_FALSE(runtime->ReservedCreate().IsUsable());
  EXPECT_FALSE(runtime->ReservedSubmit().IsValid());
  EXPECT_EQ(runtime->ReservedQuery(), 0u);
  EXPECT_EQ(runtime->Epoch(), 1u);
  EXPECT_TRUE(runtime->IsDeviceHealthy());

  runtime->SetBudgetOverride(1ull << 40);
  EXPECT_EQ(runtime->QueryMemory().localBudget, 1ull << 40);
  EXPECT_TRUE(runtime->FitsBudget(1, 1));
  EXPECT_FALSE(runtime->FitsBudget(5, 1));
  EXPECT_EQ(runtime->MemoryPressure(), MemoryPressure::None);
  const ResourceHandle held = testing::MakeTexture(*runtime, 64, 64);
  runtime->SetBudgetOverride(runtime->QueryMemory().localUsage);
  EXPECT_EQ(runtime->MemoryPressure(), MemoryPressure::Critical);
  EXPECT_FALSE(runtime->FitsBudget(1, 1));
  runtime->SetBudgetOverride(0);
  EXPECT_NE(runtime->QueryMemory().localBudget, runtime->QueryMemory().localUsage);
}

TEST(RuntimeInterface, ListenersAreNumberedAndRemovedInOrder) {
  auto runtime = MakeRuntime();
  EXPECT_EQ(runtime->AddListener([] {}), 1u);
  EXPECT_EQ(runtime->AddListener([] {}), 2u);
  runtime->RemoveListener(1);
  runtime->RemoveListener(7);
  EXPECT_EQ(runtime->AddListener([] {}), 3u);
}

}  // namespace
}  // namespace crl::gpu
