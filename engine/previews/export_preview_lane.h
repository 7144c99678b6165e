#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/previews/preview_render_lane.h"
#include "export/queue/export_queue.h"
#include "export/request/export_request.h"

namespace rhv::media {

// The export request that renders one preview segment: every setting the preview queue chose,
// the rest at a default request's values. The project is a private copy; without the segment's
// baked graphics the generated clips (titles, graphics, backdrops, particles, captions) are
// taken out of it, since playback draws them live over the file. False, with a sentence in
// `error`, when the settings are not ones the export accepts.
bool MakePreviewExportRequest(const PreviewRenderRequest& request,
                              rhv::exporting::ExportRequest* out, std::string* error);

// The render lane that exports each segment through an export queue of its own: one job at a
// time on the queue's worker thread.
class ExportPreviewRenderLane : public PreviewRenderLane {
 public:
  // The job runner is the export job run unless a test gives another. A runner that throws
  // fails its job with the exception's text.
  explicit ExportPreviewRenderLane(
      rhv::exporting::ExportQueue::JobRunner runner = rhv::exporting::ExportQueue::JobRunner());
  ~ExportPreviewRenderLane() override;

  bool Submit(PreviewRenderRequest request) override;
  bool IsBusy() const override;
  void Cancel() override;
  double Progress() const override;
  std::vector<PreviewRenderResult> TakeResults() override;
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                         SourceByteCache* cache) override;

 private:
  // Jobs handed to the export queue and jobs whose runner returned: the queue itself calls a
  // job busy only once its worker took it up, and the cache-clearing thread must not see a job
  // that is about to start as idle.
  std::atomic<std::uint64_t> submitted_{0};
  std::atomic<std::uint64_t> finished_{0};
  rhv::exporting::ExportQueue queue_;
  // A request the export would refuse fails as a job of its own, so the segment shows why
  // instead of the lane looking busy.
  std::mutex refusedMutex_;
  std::vector<PreviewRenderResult> refused_;
};

}  // namespace rhv::media
