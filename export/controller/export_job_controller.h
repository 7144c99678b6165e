#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export/controller/export_outcome_report.h"
#include "export/preflight/export_preflight.h"
#include "export/settings/export_settings.h"
#include "project/model/project.h"

namespace rhv::exporting {

struct ExportCapabilities;

// What the application started when the queue accepted the user's export.
struct ExportJobTicket {
  std::uint64_t sequenceId = 0;
  std::u16string destination;
  std::uint64_t applicationValue = 0;  // the application's own, kept as it is
  ExportSettings settings;
  bool applicationFlag = false;  // the application's own, kept as it is
  bool destinationExisted = false;  // a file stood at the destination when preflight started
  ExportVideoCodec videoCodec = 0;
  EncoderPerformance encoderPerformance;
};

// One preflight answer and the request it answers.
struct PreflightOutcome {
  std::uint64_t id = 0;
  PreflightRequest request;
  PreflightResult result;
};

struct ExportQuitPrompt {
  std::u16string title;
  std::u16string message;
  std::u16string acceptLabel;
  std::u16string cancelLabel;
  bool shown = false;
};

// The application's one record of where the user's export stands: the background preflight,
// the state the export dialog and automation show, the running render job and the outcome
// report of the last export. Every call comes from the interface thread; the preflight runs on
// a worker of its own, started by the first preflight request, on immutable inputs, and a
// result is published only while no newer request or cancel has arrived.
class ExportJobController {
 public:
  ExportJobController() = default;
  ~ExportJobController();
  ExportJobController(const ExportJobController&) = delete;
  ExportJobController& operator=(const ExportJobController&) = delete;

  // Against the real file system.
  std::uint64_t StartPreflight(std::shared_ptr<const project::Project> snapshot,
                               PreflightRequest request);
  // Supersedes any earlier request; answers the new request's id.
  std::uint64_t StartPreflightWith(std::shared_ptr<const project::Project> snapshot,
                                   PreflightRequest request, PreflightFileSystem files);
  std::optional<PreflightOutcome> TakePreflightResult();
  void CancelPreflight();
  bool IsPreflightBusy() const;

  void BeginRender(ExportJobTicket ticket);
  void RequestCancel();
  // Builds, keeps and answers the outcome report; `outputExists`: a file is at the completion's
  // output path.
  const ExportResult& Finish(const ExportCompletion& completion, bool outputExists);
  void DismissResult();
  ExportQuitPrompt QuitPrompt() const;

  // The override when set, else the process's current snapshot. Any thread.
  std::shared_ptr<const ExportCapabilities> CapabilitiesSnapshot() const;
  void SetCapabilitiesOverride(std::shared_ptr<const ExportCapabilities> capabilities);

  // Stops and joins the preflight worker; a request still waiting is dropped.
  void Stop();

  ExportJobState State() const { return state_; }
  bool CancelRequested() const { return cancelRequested_; }
  bool ResultPresent() const { return resultPresent_; }
  const ExportJobTicket& RenderJob() const { return renderJob_; }
  const ExportResult& Result() const { return result_; }

 private:
  struct PendingPreflight {
    std::uint64_t id = 0;
    std::shared_ptr<const project::Project> snapshot;
    PreflightRequest request;
    PreflightFileSystem files;
  };

  void WorkerMain();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
  std::optional<PendingPreflight> pending_;
  std::optional<PreflightOutcome> ready_;
  bool workerBusy_ = false;
  bool stopRequested_ = false;
  std::thread worker_;
  ExportJobState state_ = ExportJobState::kIdle;
  bool cancelRequested_ = false;
  bool resultPresent_ = false;
  ExportJobTicket renderJob_;
  ExportResult result_;
  std::shared_ptr<const ExportCapabilities> capabilitiesOverride_;
};

// The note on a successful export that did not use a hardware encoder it could have, or could
// not find one; empty when it did, when software was chosen, or when nothing is known.
std::u16string HardwareFallbackNote(const ExportJobController& controller,
                                    const ExportCompletion& completion,
                                    std::vector<std::u16string>& keyNames);

}  // namespace rhv::exporting
