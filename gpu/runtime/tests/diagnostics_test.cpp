#include <gtest/gtest.h>

#include <string>

#include "gpu/runtime/tests/runtime_fixture.h"

namespace crl::gpu {
namespace {

ReportInputs Quiet() {
  ReportInputs in;
  in.capabilities = SoftwareAdapterCapabilities(SoftwareAdapterInfo());
  in.epoch = 1;
  in.available = true;
  in.allocatorsPooled = 3;
  in.allocatorsCreated = 3;
  in.uiAttempts = 5;
  for (QueueKind kind : {QueueKind::Direct, QueueKind::Compute, QueueKind::Copy}) {
    QueueDescription queue;
    queue.kind = kind;
    queue.lastSignaled = kind == QueueKind::Direct ? 12 : 0;
    queue.completed = kind == QueueKind::Direct ? 12 : 0;
    in.queues.push_back(queue);
  }
  return in;
}

TEST(DiagnosticsReport, LinesFollowTheRuntimesState) {
  const std::string head =
      "Software Adapter (Software), driver unknown, FL 12_1, SM 6.6, binding tier 3, UMA";
  struct Case {
    const char* name;
    void (*change)(ReportInputs&);
    std::string expected;
  };
  const std::string quietTail =
      "\n  command allocators: 3 pooled, 3 created"
      "\n  ui submits: 5 accepted, 0 refused"
      "\n  queues: Direct(12/12) Compute(0/0) Copy(0/0)";
  const std::vector<Case> cases = {
      {"no budget, nothing refused", [](ReportInputs&) {},
       head + "\n  epoch: 1\n  available: yes" + quietTail},
      {"memory, rounded down to MiB",
       [](ReportInputs& in) {
         in.memory.localBudget = 100ull << 20;
         in.memory.localUsage = (3ull << 19);  // 1.5 MiB
       },
       head + "\n  epoch: 1\n  available: yes\n  memory: 1 of 100 MB budget (none)" + quietTail},
      {"pressure named",
       [](ReportInputs& in) {
         in.memory.localBudget = 100ull << 20;
         in.memory.localUsage = 90ull << 20;
         in.pressure = MemoryPressure::Critical;
         in.available = false;
       },
       head + "\n  epoch: 1\n  available: no\n  memory: 90 of 100 MB budget (critical)" +
           quietTail},
      {"refusals broken down",
       [](ReportInputs& in) {
         in.uiAttempts = 20;
         in.uiRefusedTarget = 1;
         in.uiRefusedEmpty = 2;
         in.uiRefusedPipeline = 3;
         in.uiRefusedCommandList = 4;
         in.uiRefusedUploadA = 1;
         in.uiRefusedUploadB = 2;
       },
       head + "\n  epoch: 1\n  available: yes\n  command allocators: 3 pooled, 3 created"
              "\n  ui submits: 7 accepted, 13 refused (1 target, 2 empty, 3 pipeline, 4 command "
              "list, 3 upload ring)"
              "\n  queues: Direct(12/12) Compute(0/0) Copy(0/0)"},
      {"every note",
       [](ReportInputs& in) {
         in.capabilities.duplicate = true;
         in.capabilities.packagedRuntime = false;
         in.capabilities.debugLayerRequested = true;
       },
       head + ", system graphics runtime\n  epoch: 1\n  available: yes" + quietTail +
           "\n  note: another enumerated adapter reports the same vendor, device, and memory "
           "size. That is either one GPU exposed twice or two identical cards, and the two "
           "cannot be told apart here, so neither was removed"
           "\n  note: running on a system graphics runtime, not the renderer built into the "
           "program"
           "\n  note: the debug layer was requested but is not active; the software adapter has "
           "no debug layer"},
      {"an active debug layer needs no note",
       [](ReportInputs& in) {
         in.capabilities.debugLayerRequested = true;
         in.capabilities.debugLayerActive = true;
       },
       head + "\n  epoch: 1\n  available: yes" + quietTail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportInputs in = Quiet();
    c.change(in);
    EXPECT_EQ(BuildReport(in), c.expected);
  }
}

TEST(DiagnosticsReport, ALiveRuntimeDescribesItsQueuesAndAllocators) {
  auto runtime = testing::MakeRuntime();
  const SubmitTicket ticket = runtime->Signal(QueueKind::Direct);
  ASSERT_EQ(runtime->Wait(ticket, testing::kDeadlineMs), TicketStatus::Complete);
  ASSERT_TRUE(runtime->AcquireList(QueueKind::Copy));
  const std::string report = runtime->Describe();
  EXPECT_NE(report.find("\n  available: yes"), std::string::npos);
  EXPECT_NE(report.find("\n  command allocators: 1 pooled, 1 created"), std::string::npos);
  const std::size_t queues = report.find("\n  queues:");
  ASSERT_NE(queues, std::string::npos);
  EXPECT_EQ(report.substr(queues, report.find('\n', queues + 1) - queues),
            "\n  queues: Direct(1/1) Compute(0/0) Copy(0/0)");
  EXPECT_NE(report.find(" MB budget ("), std::string::npos);
  runtime->MarkDeviceLost();
  EXPECT_NE(runtime->Describe().find("\n  available: no"), std::string::npos);
}

}  // namespace
}  // namespace crl::gpu
