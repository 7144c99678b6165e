#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "export/controller/export_job_controller.h"
#include "platform/testing/test_sync.h"
#include "project/testing/document_fixtures.h"

namespace rhv::exporting {
namespace {

namespace sync = crl::platform::test_sync;
using S = ExportJobState;

// A document to preflight and a file system whose destination check can be held at a gate for
// the destination "/held/out.mp4".
struct PreflightFixture {
  project::testing::SmallProject doc;
  std::shared_ptr<const project::Project> snapshot =
      std::make_shared<const project::Project>(doc.project);
  sync::Counter heldEntered;
  sync::Gate heldRelease;

  PreflightRequest Request(std::u16string destination) const {
    PreflightRequest request;
    request.sequenceId = doc.sequenceId;
    request.destination = std::move(destination);
    return request;
  }
  PreflightFileSystem Files() {
    PreflightFileSystem files;
    files.isFolder = [this](const std::filesystem::path& path) {
      if (path == "/held/out.mp4") {
        heldEntered.Add();
        EXPECT_TRUE(heldRelease.Wait());
      }
      return path.filename().empty() || path.extension().empty();
    };
    files.exists = [](const std::filesystem::path&) { return false; };
    return files;
  }
  // The next published result, waiting for the worker to finish.
  static std::optional<PreflightOutcome> Next(ExportJobController& controller) {
    std::optional<PreflightOutcome> taken;
    EXPECT_TRUE(sync::Eventually([&] {
      if (controller.IsPreflightBusy()) return false;
      taken = controller.TakePreflightResult();
      return true;
    }));
    return taken;
  }
};

TEST(ExportJobControllerTest, StopWithoutAPreflightReturnsAtOnce) {
  ExportJobController controller;
  controller.Stop();
  EXPECT_FALSE(controller.IsPreflightBusy());
  EXPECT_EQ(controller.State(), S::kIdle);
}

TEST(ExportJobControllerTest, OnlyTheNewestPreflightIsPublished) {
  PreflightFixture f;
  ExportJobController controller;
  const std::uint64_t first = controller.StartPreflightWith(f.snapshot, f.Request(u"/held/out.mp4"),
                                                            f.Files());
  EXPECT_EQ(controller.State(), S::kPreflighting);
  ASSERT_TRUE(f.heldEntered.WaitFor(1));
  EXPECT_TRUE(controller.IsPreflightBusy());
  const std::uint64_t second =
      controller.StartPreflightWith(f.snapshot, f.Request(u"relative.mp4"), f.Files());
  EXPECT_GT(second, first);
  f.heldRelease.Open();
  const std::optional<PreflightOutcome> outcome = PreflightFixture::Next(controller);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->id, second);
  EXPECT_EQ(outcome->request.destination, u"relative.mp4");
  ASSERT_TRUE(outcome->result.HasBlockingIssue());
  EXPECT_EQ(outcome->result.FirstBlockingFinding()->code,
            PreflightIssueCode::kDestinationNotAbsolute);
  EXPECT_EQ(controller.State(), S::kReady);
  EXPECT_FALSE(controller.TakePreflightResult().has_value());
}

TEST(ExportJobControllerTest, CancelDropsTheRunningPreflight) {
  PreflightFixture f;
  ExportJobController controller;
  controller.StartPreflightWith(f.snapshot, f.Request(u"/held/out.mp4"), f.Files());
  ASSERT_TRUE(f.heldEntered.WaitFor(1));
  controller.CancelPreflight();
  EXPECT_EQ(controller.State(), S::kIdle);
  f.heldRelease.Open();
  EXPECT_FALSE(PreflightFixture::Next(controller).has_value());
  EXPECT_EQ(controller.State(), S::kIdle);
}

TEST(ExportJobControllerTest, AShownReportKeepsItsStateThroughAPreflight) {
  PreflightFixture f;
  ExportJobController controller;
  controller.BeginRender({});
  ExportCompletion canceled;
  canceled.canceled = true;
  controller.Finish(canceled, false);
  ASSERT_EQ(controller.State(), S::kCanceled);
  controller.StartPreflightWith(f.snapshot, f.Request(u"/exports/out.mp4"), f.Files());
  EXPECT_EQ(controller.State(), S::kCanceled);
  ASSERT_TRUE(PreflightFixture::Next(controller).has_value());
  EXPECT_EQ(controller.State(), S::kCanceled);
  controller.DismissResult();
  EXPECT_EQ(controller.State(), S::kIdle);
  EXPECT_FALSE(controller.ResultPresent());
}

TEST(ExportJobControllerTest, RenderStatesAndQuitPrompt) {
  ExportJobController controller;
  EXPECT_FALSE(controller.QuitPrompt().shown);
  controller.RequestCancel();  // nothing runs: nothing changes
  EXPECT_EQ(controller.State(), S::kIdle);
  EXPECT_FALSE(controller.CancelRequested());

  ExportJobTicket ticket;
  ticket.destination = u"/exports/film.mov";
  controller.BeginRender(ticket);
  EXPECT_EQ(controller.State(), S::kRendering);
  EXPECT_TRUE(controller.QuitPrompt().shown);
  controller.RequestCancel();
  EXPECT_EQ(controller.State(), S::kCanceling);
  EXPECT_TRUE(controller.CancelRequested());
  const ExportQuitPrompt prompt = controller.QuitPrompt();
  EXPECT_TRUE(prompt.shown);
  EXPECT_EQ(prompt.title, u"Export in Progress");
  EXPECT_EQ(prompt.message,
            u"RHV is still exporting film.mov. Quitting now stops the render, and no partial file "
            u"is kept.");
  EXPECT_EQ(prompt.acceptLabel, u"Stop and Quit");
  EXPECT_EQ(prompt.cancelLabel, u"Keep Exporting");

  ExportCompletion canceled;
  canceled.canceled = true;
  controller.Finish(canceled, true);
  EXPECT_EQ(controller.State(), S::kCanceledWithOutput);
  EXPECT_FALSE(controller.CancelRequested());
  EXPECT_FALSE(controller.QuitPrompt().shown);
  EXPECT_TRUE(controller.QuitPrompt().title.empty());
  controller.RequestCancel();
  EXPECT_EQ(controller.State(), S::kCanceledWithOutput);

  // A new render clears the last report.
  controller.BeginRender(ticket);
  EXPECT_FALSE(controller.ResultPresent());
  EXPECT_TRUE(controller.Result().message.empty());
}

}  // namespace
}  // namespace rhv::exporting
