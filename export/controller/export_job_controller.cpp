#include "export/controller/export_job_controller.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "export/encoders/export_capabilities.h"
#include "export/formats/export_formats.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

namespace rhv::exporting {
namespace {

bool IsFinishedState(ExportJobState state) {
  return state == ExportJobState::kSucceeded || state == ExportJobState::kFailed ||
         state == ExportJobState::kCanceled || state == ExportJobState::kCanceledWithOutput;
}

}  // namespace

ExportJobController::~ExportJobController() { Stop(); }

std::uint64_t ExportJobController::StartPreflight(std::shared_ptr<const project::Project> snapshot,
                                                  PreflightRequest request) {
  return StartPreflightWith(std::move(snapshot), std::move(request), RealPreflightFileSystem());
}

std::uint64_t ExportJobController::StartPreflightWith(
    std::shared_ptr<const project::Project> snapshot, PreflightRequest request,
    PreflightFileSystem files) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = ++generation_;
    pending_ = PendingPreflight{id, std::move(snapshot), std::move(request), std::move(files)};
    ready_.reset();
    if (!IsFinishedState(state_)) state_ = ExportJobState::kPreflighting;
    if (!worker_.joinable() && !stopRequested_) {
      worker_ = crl::platform::StartThread({"export-preflight"}, [this] { WorkerMain(); });
    }
  }
  changed_.notify_all();
  return id;
}

std::optional<PreflightOutcome> ExportJobController::TakePreflightResult() {
  std::lock_guard lock(mutex_);
  std::optional<PreflightOutcome> taken = std::move(ready_);
  ready_.reset();
  if (taken.has_value() && state_ == ExportJobState::kPreflighting) {
    state_ = ExportJobState::kReady;
  }
  return taken;
}

void ExportJobController::CancelPreflight() {
  std::lock_guard lock(mutex_);
  ++generation_;
  pending_.reset();
  ready_.reset();
  if (state_ == ExportJobState::kPreflighting) state_ = ExportJobState::kIdle;
}

bool ExportJobController::IsPreflightBusy() const {
  std::lock_guard lock(mutex_);
  return workerBusy_ || pending_.has_value();
}

void ExportJobController::BeginRender(ExportJobTicket ticket) {
  renderJob_ = std::move(ticket);
  result_ = ExportResult{};
  cancelRequested_ = false;
  resultPresent_ = false;
  state_ = ExportJobState::kRendering;
}

void ExportJobController::RequestCancel() {
  if (state_ != ExportJobState::kRendering) return;
  cancelRequested_ = true;
  state_ = ExportJobState::kCanceling;
}

const ExportResult& ExportJobController::Finish(const ExportCompletion& completion,
                                                bool outputExists) {
  ExportResult report;
  report.destination =
      !completion.outputPath.empty() ? completion.outputPath : renderJob_.destination;
  const std::u16string& destination = report.destination;
  report.encoder = completion.encoderName;
  report.deliveredVideoProfile = completion.deliveredProfile;
  report.hardwareEncoded = completion.hardwareEncoderUsed;

  std::vector<std::u16string>& names = report.keyNames;
  AddKeyName(names, ExportDisplayName(destination));
  AddKeyName(names, destination);
  AddKeyName(names, std::filesystem::path(destination).parent_path().u16string());
  AddKeyName(names, report.encoder);
  AddKeyName(names, report.deliveredVideoProfile);
  if (completion.sourceFailure.has_value()) {
    const ExportSourceFailure& failure = *completion.sourceFailure;
    AddKeyName(names, failure.itemName);
    AddKeyName(names, failure.sourcePath);
    AddKeyName(names, std::filesystem::path(failure.sourcePath).filename().u16string());
  }
  for (const ExportCompletionFont& font : completion.missingFonts) {
    AddKeyName(names, font.requestedFamily);
    AddKeyName(names, font.substituteFamily);
  }
  if (completion.success) {
    report.fallback = JoinSentences(
        JoinSentences(HardwareFallbackNote(*this, completion, names),
                      MissingFontsNote(completion.missingFonts)),
        crl::platform::WidenText(completion.warningsText));
  }
  report.framesWritten = completion.framesWritten;
  report.elapsedSeconds = completion.elapsedSeconds;
  report.sourceFailure = completion.sourceFailure;
  report.details = completion.sourceFailure.has_value()
                       ? SourceFailureDetails(*completion.sourceFailure, completion.errorText)
                       : crl::platform::WidenText(completion.errorText);

  // A file at the destination that was not there before is this export's own output.
  const bool outputLeft = outputExists && !renderJob_.destinationExisted;
  using A = ExportAction;
  if (completion.success) {
    report.outcome = ExportJobState::kSucceeded;
    report.message = u"Exported " + ExportDisplayName(destination);
    if (!report.encoder.empty()) report.message += u" with " + report.encoder;
    report.message +=
        u" in " +
        crl::platform::WidenText(std::to_string(std::llround(completion.elapsedSeconds * 1000.0))) +
        u" ms (" + crl::platform::WidenText(std::to_string(completion.framesWritten)) +
        u" frames)";
    report.actions = {A::kOpenFile, A::kCopy, A::kShowInFolder, A::kExportAgain, A::kDismiss};
  } else if (completion.canceled && outputLeft) {
    report.outcome = ExportJobState::kCanceledWithOutput;
    report.message = u"Export canceled. Part of " + ExportDisplayName(destination) +
                     u" was written to " + ExportFolderText(destination) + u".";
    report.correction = u"Delete that file, or export again to replace it.";
    report.actions = {A::kShowInFolder, A::kExportAgain, A::kDismiss};
  } else if (completion.canceled) {
    report.outcome = ExportJobState::kCanceled;
    report.message = u"Export canceled.";
    report.correction = renderJob_.destinationExisted && outputExists
                            ? u"The file that was already there is unchanged."
                            : u"No partial file was kept.";
    report.actions = {A::kExportAgain, A::kDismiss};
  } else {
    report.outcome = ExportJobState::kFailed;
    const ExportExplanation explanation = completion.sourceFailure.has_value()
                                              ? ExplainSourceFailure(*completion.sourceFailure)
                                              : ExplainExportError(completion.errorText);
    report.message = explanation.message;
    report.correction = explanation.correction;
    if (outputLeft) {
      report.correction = JoinSentences(report.correction,
                                        u"A file was left at " + ExportFolderText(destination) +
                                            u"; check it before using it.");
    }
    report.actions = completion.sourceFailure.has_value()
                         ? std::vector<A>{A::kDismiss, A::kRetry, A::kCopyDetails}
                         : std::vector<A>{A::kRetry, A::kChooseDestination, A::kCopyDetails,
                                          A::kDismiss};
  }
  result_ = std::move(report);
  state_ = result_.outcome;
  cancelRequested_ = false;
  resultPresent_ = true;
  return result_;
}

void ExportJobController::DismissResult() {
  resultPresent_ = false;
  result_ = ExportResult{};
  if (IsFinishedState(state_)) state_ = ExportJobState::kIdle;
}

ExportQuitPrompt ExportJobController::QuitPrompt() const {
  ExportQuitPrompt prompt;
  if (state_ != ExportJobState::kRendering && state_ != ExportJobState::kCanceling) return prompt;
  prompt.title = u"Export in Progress";
  prompt.message = u"RHV is still exporting " + ExportDisplayName(renderJob_.destination) +
                   u". Quitting now stops the render, and no partial file is kept.";
  prompt.acceptLabel = u"Stop and Quit";
  prompt.cancelLabel = u"Keep Exporting";
  prompt.shown = true;
  return prompt;
}

std::shared_ptr<const ExportCapabilities> ExportJobController::CapabilitiesSnapshot() const {
  std::lock_guard lock(mutex_);
  if (capabilitiesOverride_) return capabilitiesOverride_;
  return ExportCapabilities::Snapshot();
}

void ExportJobController::SetCapabilitiesOverride(
    std::shared_ptr<const ExportCapabilities> capabilities) {
  std::lock_guard lock(mutex_);
  capabilitiesOverride_ = std::move(capabilities);
}

void ExportJobController::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    pending_.reset();
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ExportJobController::WorkerMain() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopRequested_ || pending_.has_value(); });
    if (stopRequested_) {
      workerBusy_ = false;
      changed_.notify_all();
      return;
    }
    PendingPreflight job = std::move(*pending_);
    pending_.reset();
    workerBusy_ = true;
    lock.unlock();

    const std::shared_ptr<const ExportCapabilities> capabilities = CapabilitiesSnapshot();
    PreflightResult result = job.snapshot ? RunExportPreflight(*job.snapshot, job.request,
                                                               job.files, capabilities)
                                          : PreflightResult{};
    job.snapshot.reset();

    lock.lock();
    workerBusy_ = false;
    // A newer request or a cancel arrived meanwhile: this answer is for nobody.
    if (job.id == generation_) {
      ready_ = PreflightOutcome{job.id, std::move(job.request), std::move(result)};
    }
    changed_.notify_all();
  }
}

std::u16string HardwareFallbackNote(const ExportJobController& controller,
                                    const ExportCompletion& completion,
                                    std::vector<std::u16string>& keyNames) {
  if (completion.hardwareEncoderUsed) return {};
  const ExportJobTicket& job = controller.RenderJob();
  if (job.encoderPerformance.set && job.encoderPerformance.software == 1) return {};
  ExportVideoCodec codec = job.videoCodec;
  if (codec == 0) {
    const VideoCodecLookup lookup =
        VideoCodecFromEncoderName(crl::platform::NarrowText(completion.encoderName));
    if (!lookup.found) return {};
    codec = lookup.codec;
  }
  const std::shared_ptr<const ExportCapabilities> capabilities = controller.CapabilitiesSnapshot();
  if (!capabilities || !capabilities->probed) return {};
  const FormatCapability* entry = capabilities->FindEntryForVideoCodec(codec);
  if (entry == nullptr || !entry->hardwareSupported) return {};
  const std::u16string encoder =
      completion.encoderName.empty() ? u"the software encoder" : completion.encoderName;
  AddKeyName(keyNames, completion.encoderName);
  if (entry->hardwareAvailable) {
    std::u16string note =
        u"Hardware encoding was available and was not used. RHV encoded with " + encoder +
        u" in software";
    if (!entry->hardwareBackend.empty()) {
      note += u", which is slower than " + entry->hardwareBackend;
      AddKeyName(keyNames, entry->hardwareBackend);
    }
    return note + u". Export again to retry the hardware encoder.";
  }
  const std::u16string reason = entry->hardwareReason.empty()
                                    ? u"No hardware encoder was available for this format."
                                    : entry->hardwareReason;
  return reason + u" RHV encoded with " + encoder + u" in software, which is slower.";
}

}  // namespace rhv::exporting
