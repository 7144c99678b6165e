#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/controller/export_job_controller.h"
#include "export/controller/export_outcome_report.h"
#include "export/encoders/export_capabilities.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {
namespace {

using A = ExportAction;

TEST(ExportOutcomeReportTest, ExplainsEveryErrorRuleInOrder) {
  struct Case {
    std::string error;
    std::u16string message;
    std::u16string correctionStart;
  };
  const std::vector<Case> cases = {
      {"", u"The export did not finish.", u"Export again. If it fails a second time"},
      {"write: No space left on device", u"The drive ran out of room during the export.",
       u"Free space on that drive"},
      {"not enough space", u"The drive ran out of room during the export.", u"Free space"},
      {"open: Permission denied", u"RHV was not allowed to write the export file.",
       u"Choose a folder you can write to"},
      // The permission phrase wins over "encoder".
      {"encoder: Access is denied", u"RHV was not allowed to write the export file.", u"Choose"},
      {"volume is read-only", u"RHV was not allowed to write the export file.", u"Choose"},
      {"No encoder for the selected video format.",
       u"No encoder on this machine can produce the selected format.", u"Choose a different codec"},
      {"Could not open any selected video encoder: x",
       u"No encoder on this machine can produce the selected format.", u"Choose"},
      {"The encoder produced an empty export.", u"The encoder finished without writing any video.",
       u"Choose a different codec in Export Settings and export again."},
      {"The export dimensions are not supported by the selected format.",
       u"The output size is not supported by the selected format.", u"Use an even width"},
      {"The selected sequence has no duration to export.",
       u"There is nothing in the range this export was given.", u"Choose Sequence under Range"},
      {"The selected export range is empty.",
       u"There is nothing in the range this export was given.", u"Choose"},
      {"No shared GPU is configured for export.", u"RHV has no GPU to render the export with.",
       u"Restart RHV."},
      {"The completed export could not be installed.",
       u"RHV finished the video but could not replace the destination file.",
       u"The file at that destination still holds"},
      {"The XMP sidecar could not be installed.",
       u"The video was written, but a file that belongs beside it was not.", u"Export again"},
      {"Could not write the container header: I/O error",
       u"RHV could not write the video into the file.", u"Check that the destination drive"},
      {"The muxer failed", u"RHV could not write the video into the file.", u"Check"},
      {"could not finish the MP4", u"RHV could not write the video into the file.", u"Check"},
      {"This build cannot render particles.", u"This build cannot render particles.",
       u"Remove or turn off what the message names"},
      {"The frame does not match the GPU encoder surface.",
       u"The rendered picture is not the size the encoder was opened at.", u"Set Resolution back"},
      {"does not match the Metal encoder surface",
       u"The rendered picture is not the size the encoder was opened at.", u"Set"},
      {"The encoder refused: Invalid argument", u"The encoder refused the settings for this export.",
       u"Lower the resolution"},
      {"no GPU frame", u"The encoder refused the settings for this export.", u"Lower"},
      {"bad video stream", u"The encoder refused the settings for this export.", u"Lower"},
      // Case matters: "Access Is Denied" is no known phrase.
      {"Access Is Denied", u"The export did not finish.", u"Copy the details, then try"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ExportExplanation explanation = ExplainExportError(c.error);
    EXPECT_EQ(explanation.message, c.message) << crl::platform::NarrowText(explanation.message);
    EXPECT_EQ(explanation.correction.substr(0, c.correctionStart.size()), c.correctionStart)
        << crl::platform::NarrowText(explanation.correction);
  }
}

TEST(ExportOutcomeReportTest, SourceFailuresAreToldWithNameAndTime) {
  ExportSourceFailure failure;
  failure.code = "decode_failure";
  failure.sequenceTime = 1000;
  failure.itemName = u"Drone";
  ExportExplanation e = ExplainSourceFailure(failure);
  EXPECT_EQ(e.message, u"Drone could not be decoded at 1000 ticks during export.");
  EXPECT_EQ(e.correction, u"Use Link Media... in the Project panel, or replace the damaged range.");
  EXPECT_EQ(SourceFailureDetails(failure, "boom"), u"Sequence time: 1000 ticks Decoder: boom");

  const std::int64_t second = 254016000000;
  failure.frameRate = {25, 1};
  failure.sequenceTime = 2 * second;
  failure.rangeStart = second;
  failure.rangeEnd = 3 * second;
  failure.hint = u"Reconnect the drive.";
  failure.decoderMessage = "bad packet";
  failure.sourcePath = u"/media/clips/drone.mp4";
  const struct {
    const char* code;
    std::u16string message;
  } codes[] = {
      {"offline_media", u"Drone went offline at 00:00:02:00 during export."},
      {"missing_media", u"Drone was unavailable at 00:00:02:00 during export."},
      {"missing_video_stream", u"Drone had no readable video at 00:00:02:00 during export."},
      {"invalid_nested_sequence", u"A nested sequence was unavailable at 00:00:02:00 during export."},
      {"source_failure", u"Drone could not be decoded at 00:00:02:00 during export."},
  };
  for (const auto& c : codes) {
    failure.code = c.code;
    e = ExplainSourceFailure(failure);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.correction,
              u"Reconnect the drive. The affected clip occupies 00:00:01:00 through 00:00:03:00 in "
              u"the sequence.");
  }
  EXPECT_EQ(SourceFailureDetails(failure, "ignored"),
            u"Source: /media/clips/drone.mp4 Sequence time: 00:00:02:00 Affected clip range: "
            u"00:00:01:00 through 00:00:03:00 Decoder: bad packet");
  failure.itemName.clear();
  failure.code = "offline_media";
  EXPECT_EQ(ExplainSourceFailure(failure).message.substr(0, 9), u"drone.mp4");
  failure.sourcePath.clear();
  EXPECT_EQ(ExplainSourceFailure(failure).message.substr(0, 8), u"A source");
  // An empty affected range adds neither sentence.
  failure.rangeEnd = failure.rangeStart;
  EXPECT_EQ(ExplainSourceFailure(failure).correction, u"Reconnect the drive.");
  EXPECT_EQ(SourceFailureDetails(failure, ""), u"Sequence time: 00:00:02:00 Decoder: bad packet");
}

TEST(ExportOutcomeReportTest, NamesLabelsAndSmallTexts) {
  EXPECT_EQ(ExportJobStateName(ExportJobState::kCanceledWithOutput), "canceled_with_output");
  EXPECT_EQ(ExportJobStateName(static_cast<ExportJobState>(42)), "idle");
  EXPECT_EQ(ExportActionName(A::kChooseDestination), "choose_destination");
  EXPECT_EQ(ExportActionName(static_cast<A>(12)), "dismiss");
  EXPECT_EQ(ExportActionLabel(static_cast<A>(12)), u"Dismiss");
  EXPECT_EQ(ExportActionLabel(A::kChangeSettings), u"Change Settings...");
  EXPECT_EQ(ExportActionLabel(A::kShowInFolder).substr(0, 10), u"Reveal in ");
  EXPECT_GT(ExportActionLabel(A::kShowInFolder).size(), 10u);

  EXPECT_EQ(MissingFontsNote({}), u"");
  EXPECT_EQ(MissingFontsNote({{u"Gotham", u"Inter"}}),
            u"Missing Font. Gotham is not installed here. Titles that ask for it were rendered in "
            u"Inter.");
  EXPECT_EQ(MissingFontsNote({{u"Gotham", u""}, {u"Futura", u"Inter"}}),
            u"Missing Font. Gotham and Futura are not installed here. Titles that ask for them "
            u"were rendered in a substitute.");
  EXPECT_EQ(MissingFontsNote({{u"A", u"S"}, {u"B", u""}, {u"C", u""}}).substr(0, 29),
            u"Missing Font. A, B and C are ");

  EXPECT_EQ(JoinSentences(u"", u"b"), u"b");
  EXPECT_EQ(JoinSentences(u"a", u""), u"a");
  EXPECT_EQ(JoinSentences(u"a", u"b"), u"a b");
  EXPECT_EQ(ExportDisplayName(u"/x/out.mp4"), u"out.mp4");
  EXPECT_EQ(ExportDisplayName(u"/x/"), u"/x/");
  EXPECT_EQ(ExportFolderText(u"/x/out.mp4"), u"/x");
  EXPECT_EQ(ExportFolderText(u"out.mp4"), u"the destination folder");
  std::vector<std::u16string> names;
  AddKeyName(names, u"a");
  AddKeyName(names, u"");
  AddKeyName(names, u"a");
  EXPECT_EQ(names, std::vector<std::u16string>{u"a"});

  ExportResult result;
  EXPECT_EQ(result.Title(), u"Export Finished");
  result.outcome = ExportJobState::kCanceledWithOutput;
  EXPECT_EQ(result.Title(), u"Export Canceled");
  result.outcome = ExportJobState::kFailed;
  EXPECT_EQ(result.Title(), u"Export Failed");
  result.message = u"M.";
  result.fallback = u"F.";
  result.deliveredVideoProfile = u"High";
  EXPECT_EQ(result.DetailsText(), u"M. Delivered video profile: High. F.");
}

// Finish on a controller that has begun the render of `ticket`.
struct FinishFixture {
  ExportJobController controller;
  ExportJobTicket ticket;
  FinishFixture() {
    ticket.destination = u"/exports/out.mp4";
    ticket.videoCodec = kExportVideoH264;
  }
  const ExportResult& Finish(const ExportCompletion& completion, bool outputExists) {
    controller.BeginRender(ticket);
    return controller.Finish(completion, outputExists);
  }
};

TEST(ExportOutcomeReportTest, FinishChoosesTheOutcomeAndActions) {
  FinishFixture f;
  ExportCompletion done;
  done.success = true;
  done.outputPath = u"/exports/out.mp4";
  done.framesWritten = 300;
  done.elapsedSeconds = 12.3456;
  done.encoderName = u"h264_nvenc";
  done.hardwareEncoderUsed = true;
  const ExportResult& ok = f.Finish(done, true);
  EXPECT_EQ(ok.outcome, ExportJobState::kSucceeded);
  EXPECT_EQ(ok.message, u"Exported out.mp4 with h264_nvenc in 12346 ms (300 frames)");
  EXPECT_TRUE(ok.correction.empty());
  EXPECT_EQ(ok.actions, (std::vector<A>{A::kOpenFile, A::kCopy, A::kShowInFolder,
                                        A::kExportAgain, A::kDismiss}));
  EXPECT_EQ(ok.keyNames, (std::vector<std::u16string>{u"out.mp4", u"/exports/out.mp4",
                                                      u"/exports", u"h264_nvenc"}));
  EXPECT_EQ(f.controller.State(), ExportJobState::kSucceeded);
  EXPECT_TRUE(f.controller.ResultPresent());
  done.encoderName.clear();
  EXPECT_EQ(f.Finish(done, true).message, u"Exported out.mp4 in 12346 ms (300 frames)");

  // Warnings of side files join the fallback and keep the success.
  done.warningsText = "The XMP sidecar could not be installed.";
  EXPECT_EQ(f.Finish(done, true).fallback, u"The XMP sidecar could not be installed.");

  ExportCompletion canceled;
  canceled.canceled = true;
  canceled.errorText = "Export canceled.";
  f.ticket.destinationExisted = true;
  const ExportResult& kept = f.Finish(canceled, true);
  EXPECT_EQ(kept.outcome, ExportJobState::kCanceled);
  EXPECT_EQ(kept.destination, u"/exports/out.mp4");  // from the job when the completion has none
  EXPECT_EQ(kept.correction, u"The file that was already there is unchanged.");
  EXPECT_EQ(kept.actions, (std::vector<A>{A::kExportAgain, A::kDismiss}));
  EXPECT_EQ(f.Finish(canceled, false).correction, u"No partial file was kept.");
  f.ticket.destinationExisted = false;
  const ExportResult& partial = f.Finish(canceled, true);
  EXPECT_EQ(partial.outcome, ExportJobState::kCanceledWithOutput);
  EXPECT_EQ(partial.message, u"Export canceled. Part of out.mp4 was written to /exports.");
  EXPECT_EQ(partial.correction, u"Delete that file, or export again to replace it.");
  EXPECT_EQ(partial.Title(), u"Export Canceled");

  ExportCompletion failed;
  failed.errorText = "Permission denied";
  const ExportResult& refused = f.Finish(failed, true);
  EXPECT_EQ(refused.outcome, ExportJobState::kFailed);
  EXPECT_EQ(refused.message, u"RHV was not allowed to write the export file.");
  EXPECT_EQ(refused.correction,
            u"Choose a folder you can write to, or close the file if another program is holding "
            u"it, then export again. A file was left at /exports; check it before using it.");
  EXPECT_EQ(refused.details, u"Permission denied");
  EXPECT_EQ(refused.actions,
            (std::vector<A>{A::kRetry, A::kChooseDestination, A::kCopyDetails, A::kDismiss}));
  ExportSourceFailure source;
  source.code = "offline_media";
  source.itemName = u"Drone";
  failed.sourceFailure = source;
  const ExportResult& offline = f.Finish(failed, false);
  EXPECT_EQ(offline.message, u"Drone went offline at 0 ticks during export.");
  EXPECT_EQ(offline.actions, (std::vector<A>{A::kDismiss, A::kRetry, A::kCopyDetails}));
  EXPECT_TRUE(offline.HasAction(A::kCopyDetails));
  EXPECT_FALSE(offline.HasAction(A::kOpenFile));
  EXPECT_TRUE(offline.fallback.empty());
}

TEST(ExportOutcomeReportTest, HardwareFallbackNotes) {
  FinishFixture f;
  ExportCapabilities capabilities;
  capabilities.probed = true;
  FormatCapability entry;
  entry.formatId = "h264-mp4";
  entry.hardwareSupported = true;
  entry.hardwareAvailable = true;
  entry.hardwareBackend = u"NVIDIA NVENC";
  capabilities.entries.push_back(entry);
  f.controller.SetCapabilitiesOverride(std::make_shared<ExportCapabilities>(capabilities));
  ExportCompletion done;
  done.success = true;
  done.encoderName = u"libx264";
  const ExportResult& slow = f.Finish(done, true);
  EXPECT_EQ(slow.fallback,
            u"Hardware encoding was available and was not used. RHV encoded with libx264 in "
            u"software, which is slower than NVIDIA NVENC. Export again to retry the hardware "
            u"encoder.");
  EXPECT_NE(std::find(slow.keyNames.begin(), slow.keyNames.end(), u"NVIDIA NVENC"),
            slow.keyNames.end());

  capabilities.entries[0].hardwareAvailable = false;
  f.controller.SetCapabilitiesOverride(std::make_shared<ExportCapabilities>(capabilities));
  std::vector<std::u16string> names;
  f.controller.BeginRender(f.ticket);
  EXPECT_EQ(HardwareFallbackNote(f.controller, done, names),
            u"No hardware encoder was available for this format. RHV encoded with libx264 in "
            u"software, which is slower.");
  done.encoderName.clear();
  capabilities.entries[0].hardwareReason = u"No hardware encoder on this computer accepted this "
                                           u"format.";
  f.controller.SetCapabilitiesOverride(std::make_shared<ExportCapabilities>(capabilities));
  EXPECT_EQ(HardwareFallbackNote(f.controller, done, names),
            u"No hardware encoder on this computer accepted this format. RHV encoded with the "
            u"software encoder in software, which is slower.");

  // Nothing to say: hardware used, software chosen, unknown codec, unprobed capabilities.
  done.hardwareEncoderUsed = true;
  EXPECT_EQ(HardwareFallbackNote(f.controller, done, names), u"");
  done.hardwareEncoderUsed = false;
  f.ticket.encoderPerformance = {1, true};
  f.controller.BeginRender(f.ticket);
  EXPECT_EQ(HardwareFallbackNote(f.controller, done, names), u"");
  f.ticket.encoderPerformance = {};
  f.ticket.videoCodec = 0;
  f.controller.BeginRender(f.ticket);
  EXPECT_EQ(HardwareFallbackNote(f.controller, done, names), u"");
  done.encoderName = u"h264_vaapi";
  EXPECT_NE(HardwareFallbackNote(f.controller, done, names), u"");
  capabilities.probed = false;
  f.controller.SetCapabilitiesOverride(std::make_shared<ExportCapabilities>(capabilities));
  EXPECT_EQ(HardwareFallbackNote(f.controller, done, names), u"");
}

TEST(ExportOutcomeReportTest, CompletionFromTheQueueRecord) {
  ExportJobCompleted completed;
  completed.success = true;
  completed.outputPath = u"/a.mp4";
  completed.framesWritten = 5;
  completed.hardwareEncoder = true;
  completed.warningsText = "w";
  completed.missingFonts.push_back({u"Inter", u"Gotham", 9});
  const ExportCompletion completion = MakeExportCompletion(completed);
  EXPECT_TRUE(completion.success);
  EXPECT_TRUE(completion.hardwareEncoderUsed);
  EXPECT_EQ(completion.framesWritten, 5);
  EXPECT_EQ(completion.warningsText, "w");
  ASSERT_EQ(completion.missingFonts.size(), 1u);
  EXPECT_EQ(completion.missingFonts[0].requestedFamily, u"Gotham");
  EXPECT_EQ(completion.missingFonts[0].substituteFamily, u"Inter");
}

}  // namespace
}  // namespace rhv::exporting
