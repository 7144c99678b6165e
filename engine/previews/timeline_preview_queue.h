#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/previews/plan_hasher.h"
#include "engine/previews/preview_render_lane.h"
#include "engine/previews/preview_segment_analysis.h"
#include "engine/previews/timeline_preview_cache.h"
#include "media/previews/playback_preview_index.h"
#include "platform/files/file_identity.h"
#include "project/model/project.h"

namespace rhv::media {

enum class TimelinePreviewBuildResult : std::int32_t {
  Queued = 0,
  PendingAnalysis = 1,
  AlreadyRunning = 2,
  UpToDate = 3,
  Unavailable = 4,
  NoRoom = 5,
};

struct TimelinePreviewStatus {
  std::uint64_t sequenceId = 0;
  bool analyzing = false;     // a full analysis was asked for and is not adopted yet
  bool rendering = false;     // a valid job runs or jobs are queued, and not canceling
  bool buildPending = false;  // a range request waits for the analysis
  bool canceling = false;     // a job still runs although the batch was canceled
  bool lastCanceled = false;  // the batch was canceled and nothing is left of it
  bool automatic = false;     // an idle-rendering batch is under way
  float progress = 0.0f;
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
  std::uint64_t omitted = 0;
  std::u16string error;
};

// A preview file's bytes: from the bytes per tick of the files already rendered, else from a
// 60 Mbit/s stream. Rounded up; saturates at the largest 64-bit value.
std::uint64_t EstimatePreviewBytes(std::int64_t duration, std::uint64_t measuredBytes,
                                   std::uint64_t measuredTicks);

// Whether a segment is nearer the focus tick than another (0 inside it).
std::int64_t FocusDistance(const PlaybackPreviewSegment& segment, std::int64_t focus);
bool CloserToFocus(const PlaybackPreviewSegment& a, const PlaybackPreviewSegment& b,
                   std::int64_t focus);

struct BudgetSelection {
  std::vector<std::size_t> selected;
  std::uint64_t omitted = 0;
};
// Takes the candidates in order while each file fits the budget; with nothing in use the first
// always fits, however large.
BudgetSelection SelectWithinBudget(const std::vector<std::size_t>& candidates,
                                   const std::vector<PlaybackPreviewSegment>& segments,
                                   std::uint64_t bytesInUse, std::uint64_t budget,
                                   std::uint64_t measuredBytes, std::uint64_t measuredTicks);
bool PreviewFitsBudget(std::uint64_t budget, std::uint64_t bytesInUse, std::uint64_t estimate);

// Keeps the playback previews of the active sequence: plans them on a worker thread, renders
// the recommended segments of a range through its render lane, keeps their files within a
// budget and publishes a constant map that playback plays them from. Every public call is made
// on the UI thread except ClearFiles.
class TimelinePreviewQueue {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct SourceState {
    std::u16string path;  // lexically normal
    crl::platform::FileIdentity identity;
    friend bool operator==(const SourceState& a, const SourceState& b);
  };

  struct AnalysisRequest {
    std::shared_ptr<const rhv::project::Project> project;
    std::uint64_t sequenceId = 0;
    std::uint64_t stamp = 0;
    std::uint64_t revision = 0;
    std::uint64_t epoch = 0;
    std::uint64_t requestId = 0;
    bool recheck = false;
    std::vector<SourceState> sources;  // only for a recheck
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool graphicsBaked = false;
    TimelinePreviewRenderOptions options;
  };

  struct AnalysisResult {
    AnalysisRequest request;
    PlaybackPreviewIndex plan;
    std::vector<SourceState> sources;
    bool unchanged = false;
    std::u16string error;  // set when the plan could not be made
  };

  struct RenderJob {
    std::shared_ptr<const rhv::project::Project> project;
    PlaybackPreviewSegment segment;  // as queued
    std::uint64_t stamp = 0;
    std::uint64_t revision = 0;
    std::uint64_t epoch = 0;
  };

  using Analyzer = std::function<PlaybackPreviewIndex(
      const rhv::project::Project&, std::uint64_t, const TimelinePreviewAnalysisOptions&)>;

  struct Setup {
    // The render lane; empty: an export queue of the queue's own (ExportPreviewRenderLane).
    // Its IsBusy must be safe to call from the cache-clearing thread.
    std::unique_ptr<PreviewRenderLane> lane;
    Clock clock;  // the steady clock when empty
    Analyzer analyze;  // BuildTimelinePreviewMap when empty
    // How long a source file's identity may take to read before the file counts as unreadable:
    // a dead network mount must not hold the worker, nor the destructor that joins it.
    std::chrono::milliseconds identityDeadline{1000};
    // How often ClearFiles looks whether the lane went idle.
    std::chrono::milliseconds idlePoll{10};
  };

  // Starts the analysis thread; a failure to start it throws the standard thread error.
  TimelinePreviewQueue();
  explicit TimelinePreviewQueue(Setup setup);
  ~TimelinePreviewQueue();
  TimelinePreviewQueue(const TimelinePreviewQueue&) = delete;
  TimelinePreviewQueue& operator=(const TimelinePreviewQueue&) = delete;

  void Configure(const std::filesystem::path& folder, std::uint64_t byteBudget);
  void Update(std::shared_ptr<const rhv::project::Project> project, std::uint64_t sequenceId,
              std::uint64_t stamp, std::uint64_t revision);
  void Tick();
  TimelinePreviewStatus Status() const;
  std::shared_ptr<const PlaybackPreviewIndex> Map() const { return map_; }
  std::uint64_t MapGeneration() const { return mapGeneration_; }
  const PlaybackPreviewIndex& Plan() const { return plan_; }
  std::uint64_t ChangeCounter() const { return changeCounter_; }

  TimelinePreviewBuildResult RenderRange(std::int64_t start, std::int64_t end, std::int64_t focus,
                                         bool automatic);
  bool CancelRendering();
  bool CancelAutomaticRendering();
  bool HasRoomNear(std::int64_t tick);
  std::pair<std::uint64_t, std::uint64_t> FolderUsage() const {
    return {folderBytes_, folderFiles_};
  }

  void SetPreviewSize(std::int32_t width, std::int32_t height);
  void SetRenderOptions(TimelinePreviewRenderOptions options);
  void SetGraphicsBaked(bool baked);
  void SetStorageLimit(std::uint64_t bytes);
  // The minimum tick means playback stopped.
  void NotePlaybackAt(std::int64_t tick);
  void ReportPreviewFailure(const RenderPlanKey& key, std::u16string_view text);
  void RequestMaintenance();

  // Clearing every cache: suspend (UI thread), delete the files (the cache-clearing thread),
  // resume (UI thread). ClearFiles waits for the lane's job to end, asking `cancel` while it
  // waits, and deletes nothing when canceled.
  void SuspendForClear();
  std::uint64_t ClearFiles(const std::function<bool()>& cancel);
  void ResumeAfterClear();

  TimelinePreviewCache& Store() { return store_; }
  // The device and source cache the render lane's next job draws with.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device, SourceByteCache* cache);

  // The source files the sequence shows, with their identities, sorted by path.
  // Identities are read within the deadline; a file that takes longer counts as unreadable.
  static std::vector<SourceState> SnapshotSources(
      const rhv::project::Project& project, std::uint64_t sequenceId,
      const std::function<bool()>& canceled,
      std::chrono::milliseconds identityDeadline = std::chrono::milliseconds(1000));

 private:
  struct DeferredRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t focus = 0;
    bool automatic = false;
  };

  std::chrono::steady_clock::time_point Now() const;
  void Bump();
  void SetRecheckTime(std::chrono::steady_clock::time_point now);
  void PostAnalysis(std::shared_ptr<const rhv::project::Project> project, bool recheck,
                    std::vector<SourceState> sources);
  void RequestAnalysis();
  void PublishMap();
  void ResetMap();
  void OnRenderSettingsChanged();
  void AdoptInventory(const TimelinePreviewInventory& inventory);
  void AdoptResult(AnalysisResult result);
  void KeepBatchAcross(PlaybackPreviewIndex& next);
  PlaybackPreviewSegment* FindPlanSegment(const RenderPlanKey& key);
  void SetSegment(PlaybackPreviewSegment& segment, TimelinePreviewSegmentState state);
  void WakeWorker();
  void ClearBatch();

  // Range rendering.
  TimelinePreviewBuildResult StartRange(std::int64_t start, std::int64_t end, std::int64_t focus,
                                        bool automatic);
  void DispatchNext();
  void DropJob(const RenderJob& job);
  std::uint64_t EstimateBytes(const PlaybackPreviewSegment& segment) const;
  std::uint64_t BytesInUse() const;
  void MeasureRate();
  void ApplyLaneResults();
  bool JobValid(const RenderJob& job) const;
  PreviewRenderRequest MakeRenderRequest(const RenderJob& job) const;

  // The analysis worker.
  void AnalysisMain();
  std::optional<AnalysisResult> ProcessRequest(AnalysisRequest request, bool& newPlan);
  std::optional<AnalysisResult> AnalyzeRequest(AnalysisRequest request, bool& newPlan);
  bool WorkCanceled(std::uint64_t requestId) const;

  TimelinePreviewCache store_;
  std::unique_ptr<PreviewRenderLane> lane_;
  Clock clock_;
  Analyzer analyze_;
  std::chrono::milliseconds identityDeadline_;
  std::chrono::milliseconds idlePoll_;

  // UI thread state.
  std::shared_ptr<const rhv::project::Project> project_;
  std::uint64_t sequenceId_ = 0;
  std::uint64_t stamp_ = 0;
  std::uint64_t revision_ = 0;
  PlaybackPreviewIndex plan_;
  std::shared_ptr<const PlaybackPreviewIndex> map_;
  std::uint64_t mapGeneration_ = 1;
  std::uint64_t changeCounter_ = 1;
  std::int32_t lastPercent_ = -1;
  bool configured_ = false;
  bool analysisPending_ = false;
  bool canceling_ = false;
  bool automaticBatch_ = false;
  std::optional<DeferredRange> deferred_;
  std::deque<RenderJob> jobs_;
  std::optional<RenderJob> currentJob_;
  std::uint64_t total_ = 0;
  std::uint64_t completed_ = 0;
  std::uint64_t omitted_ = 0;
  std::u16string lastError_;
  std::uint64_t budget_ = 0;
  std::uint64_t measuredBytes_ = 0;
  std::uint64_t measuredTicks_ = 0;
  std::map<std::string, std::uint64_t> fileSizes_;
  std::map<std::string, std::uint64_t> queuedEstimates_;
  std::int32_t previewWidth_ = 0;
  std::int32_t previewHeight_ = 0;
  bool graphicsBaked_ = false;
  TimelinePreviewRenderOptions renderOptions_;
  std::uint64_t nextRequestId_ = 1;
  std::uint64_t folderBytes_ = 0;
  std::uint64_t folderFiles_ = 0;
  std::optional<RenderPlanKey> currentKey_;
  std::chrono::steady_clock::time_point nextRecheck_{};
  std::vector<SourceState> sources_;
  std::uint64_t sourceListChanges_ = 0;
  bool suspended_ = false;
  bool settingsChanged_ = false;

  // Shared with the worker.
  std::atomic<std::uint64_t> epoch_{1};
  std::atomic<std::uint64_t> latestRequestId_{0};
  std::atomic<std::uint64_t> sourcesChangedRequestId_{0};
  std::atomic<bool> analysisRunning_{false};
  std::atomic<bool> stop_{false};
  mutable std::mutex workerMutex_;
  std::condition_variable workerWake_;
  std::optional<AnalysisRequest> requestSlot_;
  std::optional<AnalysisResult> resultSlot_;
  std::optional<std::pair<TimelinePreviewInventory, std::uint64_t>> inventorySlot_;
  std::vector<RenderPlanKey> deleteKeys_;
  std::vector<RenderPlanKey> touchKeys_;
  bool wake_ = false;
  std::thread worker_;
};

}  // namespace rhv::media
