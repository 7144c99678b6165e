#include "engine/previews/export_preview_lane.h"

#include <exception>
#include <utility>

#include "engine/previews/preview_segment_analysis.h"
#include "export/job/export_job_run.h"
#include "export/settings/render_settings.h"

namespace rhv::media {
namespace {

void LeaveOutGeneratedClips(rhv::project::Project& project, std::uint64_t sequenceId) {
  rhv::project::Sequence* sequence = project.MutableSequence(sequenceId);
  if (sequence == nullptr) return;
  for (rhv::project::Track* track : sequence->MutableTracks()) {
    std::vector<std::uint64_t> generated;
    for (const auto& clip : *(*track)->clips) {
      if (IsPreviewGeneratedClipKind(clip->kind)) generated.push_back(clip->id);
    }
    for (const std::uint64_t id : generated)
      track->RemoveClip(id);
  }
}

}  // namespace

bool MakePreviewExportRequest(const PreviewRenderRequest& request,
                              rhv::exporting::ExportRequest* out, std::string* error) {
  rhv::exporting::RenderSettings settings;
  settings.version = rhv::exporting::kRenderSettingsVersion;
  settings.exportVideo = true;
  settings.exportAudio = request.audioCodec != 0 || request.audioMixing;
  settings.videoCodec = static_cast<rhv::exporting::ExportVideoCodec>(request.videoCodec);
  settings.audioCodec = static_cast<rhv::exporting::ExportAudioCodec>(request.audioCodec);
  settings.container = static_cast<rhv::exporting::ExportContainer>(request.container);
  settings.width = request.width;
  settings.height = request.height;
  settings.frameRate = request.frameRate;
  settings.videoBitRate = request.videoBitRate;
  settings.rateControl = request.rateControl;
  settings.profile = request.profile;
  settings.keyFrameDistance = request.keyFrameDistance;
  settings.encoderPerformance = request.hardwareEncodeAllowed ? 0 : 1;
  const rhv::project::ColorInfo& color = request.color;
  settings.outputColor = ColorDescription{
      static_cast<std::uint8_t>(color.matrix), static_cast<std::uint8_t>(color.range),
      static_cast<std::uint8_t>(color.transfer), static_cast<std::uint8_t>(color.primaries), 0};
  settings.workingBitDepth = color.bitDepth;
  if (!rhv::exporting::ApplyRenderSettings(settings, out, error)) return false;
  if (request.project) out->project = *request.project;
  out->project.Detach();
  if (request.leaveOutGeneratedClips) LeaveOutGeneratedClips(out->project, request.sequenceId);
  out->sequenceId = request.sequenceId;
  out->outputPath = request.outputPath.u16string();
  out->rangeStart = request.rangeStart;
  out->rangeEnd = request.rangeEnd;
  out->allowHardwareDecoding = request.hardwareDecode;
  out->allowHardwareEncoder = request.hardwareEncodeAllowed;
  out->requireHardwareEncoder = request.hardwareEncodeRequired;
  return true;
}

ExportPreviewRenderLane::ExportPreviewRenderLane(rhv::exporting::ExportQueue::JobRunner runner)
    : queue_([this,
              run = runner ? std::move(runner)
                           : rhv::exporting::ExportQueue::JobRunner(&rhv::exporting::RunExportJob)](
                 rhv::exporting::ExportRequest request, rhv::exporting::ExportQueue& queue) {
        rhv::exporting::ExportJobCompleted done;
        done.outputPath = request.outputPath;
        // An exception leaving the export worker would end the editor.
        try {
          done = run(std::move(request), queue);
        } catch (const std::exception& error) {
          done.success = false;
          done.errorText = error.what();
        } catch (...) {
          done.success = false;
          done.errorText = "The playback preview could not be rendered.";
        }
        finished_.fetch_add(1);
        return done;
      }) {}

ExportPreviewRenderLane::~ExportPreviewRenderLane() = default;

bool ExportPreviewRenderLane::Submit(PreviewRenderRequest request) {
  if (!request.project || request.sequenceId == 0 || request.outputPath.empty() || IsBusy()) {
    return false;
  }
  rhv::exporting::ExportRequest exportRequest;
  std::string error;
  if (!MakePreviewExportRequest(request, &exportRequest, &error)) {
    std::lock_guard lock(refusedMutex_);
    PreviewRenderResult& result = refused_.emplace_back();
    result.outputPath = request.outputPath;
    result.error = error;
    return true;
  }
  // Counted first, so that no moment shows the accepted job as idle.
  submitted_.fetch_add(1);
  if (queue_.Submit(std::move(exportRequest))) return true;
  submitted_.fetch_sub(1);
  return false;
}

bool ExportPreviewRenderLane::IsBusy() const {
  return queue_.IsBusy() || submitted_.load() != finished_.load();
}

void ExportPreviewRenderLane::Cancel() {
  queue_.Cancel();
}

double ExportPreviewRenderLane::Progress() const {
  return queue_.Progress();
}

std::vector<PreviewRenderResult> ExportPreviewRenderLane::TakeResults() {
  std::vector<PreviewRenderResult> results;
  {
    std::lock_guard lock(refusedMutex_);
    results = std::exchange(refused_, {});
  }
  for (rhv::exporting::ExportJobCompleted& done : queue_.TakeCompleted()) {
    PreviewRenderResult& result = results.emplace_back();
    result.success = done.success;
    result.canceled = done.canceled;
    result.outputPath = std::filesystem::path(done.outputPath);
    result.error = std::move(done.errorText);
  }
  return results;
}

void ExportPreviewRenderLane::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                                                SourceByteCache* cache) {
  queue_.SetGraphicsDevice(std::move(device), cache);
}

}  // namespace rhv::media
