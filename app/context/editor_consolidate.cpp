#include <system_error>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/threads/thread_start.h"
#include "project/commands/media_items/media_item_commands.h"

namespace rhv::app {

bool EditorContext::StartConsolidateMedia(const project::ConsolidateRequest& request) {
  if (IsConsolidatingMedia()) {
    SetStatus(u"Consolidate Media is already running");
    return false;
  }
  project::ConsolidatePlan plan = BuildConsolidatePlan(project_, request);
  if (!plan.willCopy) {
    SetStatus(plan.headline.empty() ? u"Nothing to consolidate" : plan.headline);
    return false;
  }
  consolidate_.reset();
  auto job = std::make_unique<ConsolidateJob>();
  job->running.store(true);
  job->progress.active = true;
  job->progress.bytesTotal = plan.totalBytes;
  job->generation = generation_;
  ConsolidateJob* shared = job.get();
  try {
    job->worker = crl::platform::StartThread(
        {"consolidate", crl::platform::ThreadPriority::BelowNormal},
        [shared, plan = std::move(plan), transfer = request.transfer] {
          project::ConsolidateResult result = RunConsolidateMedia(
              plan, transfer, shared->cancel, [shared](const project::ConsolidateProgress& p) {
                const std::lock_guard lock(shared->mutex);
                shared->progress = p;
              });
          {
            const std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
            shared->progress.active = false;
          }
          shared->resultReady.store(true);
          shared->running.store(false);
        });
  } catch (const std::system_error&) {
    SetStatus(u"Consolidate Media could not start");
    return false;
  }
  consolidate_ = std::move(job);
  SetStatus(u"Consolidating media");
  return true;
}

project::ConsolidateProgress EditorContext::ConsolidateProgress() const {
  if (!consolidate_) return {};
  const std::lock_guard lock(consolidate_->mutex);
  return consolidate_->progress;
}

bool EditorContext::DrainConsolidateMedia() {
  if (!consolidate_ || !consolidate_->resultReady.exchange(false)) return false;
  project::ConsolidateResult result;
  {
    const std::lock_guard lock(consolidate_->mutex);
    result = std::move(consolidate_->result);
  }
  if (consolidate_->worker.joinable()) consolidate_->worker.join();
  // Replacing the project ends the job, so this only guards against a job outliving its project.
  if (consolidate_->generation != generation_) return false;
  lastConsolidate_ = result;

  std::vector<project::commands::MediaRelinkEntry> entries;
  for (const project::ConsolidateFile& file : result.files) {
    if (file.state != project::ConsolidateState::Copied &&
        file.state != project::ConsolidateState::Moved) {
      continue;
    }
    // An item relinked or replaced meanwhile keeps what the user gave it.
    const project::MediaItem* item = project_.FindMedia(file.mediaId);
    if (item == nullptr || item->path != file.sourcePath) continue;
    entries.push_back({file.mediaId, RelinkedToConsolidatedCopy(*item, file.targetPath)});
  }
  if (!entries.empty()) {
    ExecuteCommand(project::commands::RelinkMediaArea(std::move(entries), u"Consolidate Media"),
                   u"Consolidate Media could not relink copied files");
  }
  SetStatus(result.summary.empty() ? u"Consolidate Media finished" : result.summary);
  RaiseEvent(Event::TimelineViewChanged);
  return true;
}

}  // namespace rhv::app
