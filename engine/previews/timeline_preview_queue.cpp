#include "engine/previews/timeline_preview_queue.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "engine/previews/export_preview_lane.h"
#include "platform/files/paths.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace {

using QueueState = TimelinePreviewSegmentState;

constexpr std::int64_t kQueueTicksPerSecond = 254016000000;
constexpr std::u16string_view kLaneBusyText = u"The playback preview render lane is busy.";
constexpr std::u16string_view kRenderFailedText = u"The playback preview could not be rendered.";

// Counters that wrap continue at 1: 0 means "none" to their readers.
std::uint64_t QueueAdvance(std::uint64_t value) {
  return value == std::numeric_limits<std::uint64_t>::max() ? 1 : value + 1;
}

QueueState QueueStateOf(const PlaybackPreviewSegment& segment) {
  return static_cast<QueueState>(segment.state);
}

bool QueueSamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  return crl::platform::LexicallyNormalForm(a.u16string()) ==
         crl::platform::LexicallyNormalForm(b.u16string());
}

}  // namespace

std::uint64_t EstimatePreviewBytes(std::int64_t duration, std::uint64_t measuredBytes,
                                   std::uint64_t measuredTicks) {
  if (duration <= 0) return 0;
  double bytes = 0.0;
  if (measuredTicks > 0 && measuredBytes != 0) {
    bytes = static_cast<double>(duration) * static_cast<double>(measuredBytes) /
            static_cast<double>(measuredTicks);
  } else {
    bytes = static_cast<double>(duration) / static_cast<double>(kQueueTicksPerSecond) *
            60000000.0 * 0.125;
  }
  if (!(bytes > 0.0)) return 0;
  if (bytes >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(std::ceil(bytes));
}

std::int64_t FocusDistance(const PlaybackPreviewSegment& segment, std::int64_t focus) {
  if (segment.start <= focus && focus < segment.end) return 0;
  const auto distance = [](std::int64_t a, std::int64_t b) {
    return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                 : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  };
  const std::uint64_t nearest = std::min(distance(focus, segment.start), distance(focus, segment.end));
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(nearest, std::numeric_limits<std::int64_t>::max()));
}

bool CloserToFocus(const PlaybackPreviewSegment& a, const PlaybackPreviewSegment& b,
                   std::int64_t focus) {
  return FocusDistance(a, focus) < FocusDistance(b, focus);
}

bool PreviewFitsBudget(std::uint64_t budget, std::uint64_t bytesInUse, std::uint64_t estimate) {
  if (budget == 0 || bytesInUse == 0) return true;
  return budget >= estimate && budget - estimate >= bytesInUse;
}

BudgetSelection SelectWithinBudget(const std::vector<std::size_t>& candidates,
                                   const std::vector<PlaybackPreviewSegment>& segments,
                                   std::uint64_t bytesInUse, std::uint64_t budget,
                                   std::uint64_t measuredBytes, std::uint64_t measuredTicks) {
  BudgetSelection selection;
  for (const std::size_t index : candidates) {
    if (index >= segments.size()) {
      ++selection.omitted;
      continue;
    }
    const auto& segment = segments[index];
    const std::uint64_t estimate = EstimatePreviewBytes(
        std::max<std::int64_t>(0, segment.end - segment.start), measuredBytes, measuredTicks);
    if (!PreviewFitsBudget(budget, bytesInUse, estimate)) {
      ++selection.omitted;
      continue;
    }
    selection.selected.push_back(index);
    bytesInUse = bytesInUse > std::numeric_limits<std::uint64_t>::max() - estimate
                     ? std::numeric_limits<std::uint64_t>::max()
                     : bytesInUse + estimate;
  }
  return selection;
}

TimelinePreviewQueue::TimelinePreviewQueue() : TimelinePreviewQueue(Setup{}) {}

TimelinePreviewQueue::TimelinePreviewQueue(Setup setup)
    : lane_(setup.lane ? std::move(setup.lane) : std::make_unique<ExportPreviewRenderLane>()),
      clock_(std::move(setup.clock)),
      analyze_(setup.analyze ? std::move(setup.analyze) : Analyzer(BuildTimelinePreviewMap)),
      identityDeadline_(setup.identityDeadline),
      idlePoll_(setup.idlePoll),
      map_(std::make_shared<const PlaybackPreviewIndex>()) {
  worker_ = crl::platform::StartThread(
      {"rhv-previews", crl::platform::ThreadPriority::BelowNormal}, [this] { AnalysisMain(); });
}

TimelinePreviewQueue::~TimelinePreviewQueue() {
  if (lane_) lane_->Cancel();
  {
    std::lock_guard lock(workerMutex_);
    stop_.store(true);
    requestSlot_.reset();
  }
  workerWake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void TimelinePreviewQueue::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                                             SourceByteCache* cache) {
  lane_->SetGraphicsDevice(std::move(device), cache);
}

std::chrono::steady_clock::time_point TimelinePreviewQueue::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void TimelinePreviewQueue::Bump() { changeCounter_ = QueueAdvance(changeCounter_); }

void TimelinePreviewQueue::SetRecheckTime(std::chrono::steady_clock::time_point now) {
  // Rechecking many files costs more, so they are rechecked less often.
  const std::size_t files = sources_.size();
  const auto wait = files <= 64    ? std::chrono::seconds(2)
                    : files <= 512 ? std::chrono::seconds(5)
                                   : std::chrono::seconds(15);
  nextRecheck_ = now + wait;
}

void TimelinePreviewQueue::WakeWorker() {
  {
    std::lock_guard lock(workerMutex_);
    wake_ = true;
  }
  workerWake_.notify_all();
}

void TimelinePreviewQueue::ClearBatch() {
  total_ = 0;
  completed_ = 0;
  omitted_ = 0;
  lastError_.clear();
}

void TimelinePreviewQueue::Configure(const std::filesystem::path& folder,
                                     std::uint64_t byteBudget) {
  store_.Configure(folder, byteBudget);
  budget_ = byteBudget;
  configured_ = true;
}

void TimelinePreviewQueue::Update(std::shared_ptr<const rhv::project::Project> project,
                                  std::uint64_t sequenceId, std::uint64_t stamp,
                                  std::uint64_t revision) {
  const auto now = Now();
  const bool same = sequenceId == sequenceId_ && stamp == stamp_ && revision == revision_;
  const bool recheck =
      same && !settingsChanged_ && !analysisPending_ && sequenceId != 0 && now >= nextRecheck_;
  if (!recheck && same && !settingsChanged_) return;
  const bool settingsHadChanged = std::exchange(settingsChanged_, false);
  SetRecheckTime(now);
  const bool documentChanged = sequenceId != sequenceId_ || stamp != stamp_;
  const bool revisionChanged = revision != revision_;
  if (documentChanged) {
    if (lane_) lane_->Cancel();
    jobs_.clear();
    deferred_.reset();
    canceling_ = false;
    ClearBatch();
    measuredBytes_ = 0;
    measuredTicks_ = 0;
    fileSizes_.clear();
    queuedEstimates_.clear();
    plan_ = {};
    plan_.sequenceId = sequenceId;
    sources_.clear();
    store_.SetReferenced({});
  }
  sequenceId_ = sequenceId;
  stamp_ = stamp;
  revision_ = revision;
  project_ = std::move(project);
  if (documentChanged || revisionChanged || settingsHadChanged) ResetMap();
  if (!recheck) Bump();
  if (suspended_) {
    settingsChanged_ = true;
    analysisPending_ = false;
    return;
  }
  if (!recheck && sequenceId != 0) analysisPending_ = true;
  PostAnalysis(project_, recheck, recheck ? sources_ : std::vector<SourceState>{});
}

void TimelinePreviewQueue::PostAnalysis(std::shared_ptr<const rhv::project::Project> project,
                                        bool recheck, std::vector<SourceState> sources) {
  AnalysisRequest request;
  request.project = std::move(project);
  request.sequenceId = sequenceId_;
  request.stamp = stamp_;
  request.revision = revision_;
  request.epoch = epoch_.load();
  request.requestId = nextRequestId_;
  nextRequestId_ = QueueAdvance(nextRequestId_);
  request.recheck = recheck;
  request.sources = std::move(sources);
  request.width = previewWidth_;
  request.height = previewHeight_;
  request.graphicsBaked = graphicsBaked_;
  request.options = renderOptions_;
  latestRequestId_.store(request.requestId);
  {
    std::lock_guard lock(workerMutex_);
    requestSlot_ = std::move(request);
  }
  workerWake_.notify_all();
}

void TimelinePreviewQueue::RequestAnalysis() {
  if (!configured_ || suspended_ || sequenceId_ == 0) return;
  {
    std::lock_guard lock(workerMutex_);
    if (requestSlot_ || analysisRunning_.load()) return;
  }
  // A plan is always made with the settings the batch will render with.
  PostAnalysis(project_, false, {});
  analysisPending_ = true;
  Bump();
}

void TimelinePreviewQueue::PublishMap() {
  TimelinePreviewCache::KeySet referenced;
  for (const auto& segment : plan_.segments) {
    const QueueState state = QueueStateOf(segment);
    if (state == QueueState::Building || state == QueueState::Ready) {
      referenced.insert(FormatRenderPlanKey(SegmentKey(segment)));
    }
  }
  store_.SetReferenced(std::move(referenced));
  map_ = std::make_shared<const PlaybackPreviewIndex>(plan_);
  mapGeneration_ = QueueAdvance(mapGeneration_);
}

void TimelinePreviewQueue::ResetMap() {
  auto empty = std::make_shared<PlaybackPreviewIndex>();
  empty->sequenceId = sequenceId_;
  map_ = std::move(empty);
  currentKey_.reset();
  store_.SetCurrent(std::nullopt);
  mapGeneration_ = QueueAdvance(mapGeneration_);
}

PlaybackPreviewSegment* TimelinePreviewQueue::FindPlanSegment(const RenderPlanKey& key) {
  for (auto& segment : plan_.segments) {
    if (SegmentKey(segment) == key) return &segment;
  }
  return nullptr;
}

void TimelinePreviewQueue::SetSegment(PlaybackPreviewSegment& segment, QueueState state) {
  segment.state = static_cast<std::int32_t>(state);
  segment.path.clear();
  segment.errorText.clear();
}

void TimelinePreviewQueue::Tick() {
  std::optional<AnalysisResult> result;
  std::optional<std::pair<TimelinePreviewInventory, std::uint64_t>> inventory;
  {
    std::lock_guard lock(workerMutex_);
    result = std::exchange(resultSlot_, std::nullopt);
    inventory = std::exchange(inventorySlot_, std::nullopt);
  }
  const std::uint64_t changed = sourcesChangedRequestId_.exchange(0);
  if (changed != 0 && changed == latestRequestId_.load()) {
    // A recheck found changed files; the worker is already planning again.
    ResetMap();
    Bump();
  }
  if (inventory && inventory->second == epoch_.load()) AdoptInventory(inventory->first);
  if (result) {
    const AnalysisRequest& made = result->request;
    if (made.sequenceId == sequenceId_ && made.stamp == stamp_ && made.revision == revision_ &&
        made.epoch == epoch_.load()) {
      AdoptResult(std::move(*result));
    } else {
      bool idle = false;
      {
        std::lock_guard lock(workerMutex_);
        idle = !requestSlot_ && !analysisRunning_.load();
      }
      if (analysisPending_ && idle) {
        if (deferred_) {
          RequestAnalysis();
        } else {
          analysisPending_ = false;
          Bump();
        }
      }
    }
  }
  if (analysisPending_ || deferred_) {
    bool idle = false;
    {
      std::lock_guard lock(workerMutex_);
      idle = !requestSlot_ && !analysisRunning_.load();
    }
    if (idle) RequestAnalysis();
  }
  ApplyLaneResults();
  DispatchNext();
  const TimelinePreviewStatus status = Status();
  const std::int32_t percent =
      status.rendering
          ? static_cast<std::int32_t>(std::lround(std::clamp(status.progress, 0.0f, 1.0f) * 100))
          : -1;
  if (percent != lastPercent_) {
    lastPercent_ = percent;
    Bump();
  }
}

void TimelinePreviewQueue::AdoptInventory(const TimelinePreviewInventory& inventory) {
  if (inventory.totalBytes != folderBytes_ || inventory.fileCount != folderFiles_) {
    folderBytes_ = inventory.totalBytes;
    folderFiles_ = inventory.fileCount;
    Bump();
  }
  fileSizes_ = inventory.sizes;
  std::erase_if(queuedEstimates_,
                [&](const auto& entry) { return inventory.keys.contains(entry.first); });
  MeasureRate();
  bool lost = false;
  for (auto& segment : plan_.segments) {
    if (QueueStateOf(segment) == QueueState::Ready &&
        !inventory.keys.contains(FormatRenderPlanKey(SegmentKey(segment)))) {
      SetSegment(segment, QueueState::Recommended);
      lost = true;
    }
  }
  if (lost) {
    PublishMap();
    Bump();
  }
}

void TimelinePreviewQueue::AdoptResult(AnalysisResult result) {
  if (result.request.project && result.request.project->FindSequence(sequenceId_) != nullptr) {
    project_ = result.request.project;
  }
  if (!result.sources.empty() && result.sources != sources_) {
    sources_ = std::move(result.sources);
    ++sourceListChanges_;
  }
  const bool wasPending = analysisPending_;
  analysisPending_ = false;
  SetRecheckTime(Now());
  if (result.unchanged) {
    if (wasPending) Bump();
    if (deferred_ && !plan_.segments.empty()) {
      const DeferredRange range = *std::exchange(deferred_, std::nullopt);
      if (!currentJob_ && jobs_.empty()) StartRange(range.start, range.end, range.focus,
                                                    range.automatic);
    } else if (plan_.segments.empty()) {
      RequestAnalysis();
    }
    return;
  }
  if (!result.error.empty()) lastError_ = result.error;
  KeepBatchAcross(result.plan);
  plan_ = std::move(result.plan);
  MeasureRate();
  PublishMap();
  Bump();
  if (deferred_) {
    const DeferredRange range = *std::exchange(deferred_, std::nullopt);
    if (!currentJob_ && jobs_.empty()) {
      StartRange(range.start, range.end, range.focus, range.automatic);
    }
  }
}

void TimelinePreviewQueue::KeepBatchAcross(PlaybackPreviewIndex& next) {
  const auto find = [&](const RenderPlanKey& key) -> PlaybackPreviewSegment* {
    for (auto& segment : next.segments) {
      if (SegmentKey(segment) == key) return &segment;
    }
    return nullptr;
  };
  const auto keeps = [](const PlaybackPreviewSegment* segment) {
    return segment != nullptr && QueueStateOf(*segment) != QueueState::Ready &&
           QueueStateOf(*segment) != QueueState::NotNeeded;
  };
  std::uint64_t kept = 0;
  if (currentJob_) {
    PlaybackPreviewSegment* segment = find(SegmentKey(currentJob_->segment));
    if (!keeps(segment)) {
      if (lane_) lane_->Cancel();
    } else {
      SetSegment(*segment, QueueState::Building);
      currentJob_->stamp = stamp_;
      currentJob_->revision = revision_;
      currentJob_->epoch = epoch_.load();
      kept = 1;
    }
  }
  std::deque<RenderJob> remaining;
  for (RenderJob& job : jobs_) {
    PlaybackPreviewSegment* segment = find(SegmentKey(job.segment));
    if (!keeps(segment)) {
      queuedEstimates_.erase(FormatRenderPlanKey(SegmentKey(job.segment)));
      continue;
    }
    SetSegment(*segment, QueueState::Building);
    job.project = project_;
    job.stamp = stamp_;
    job.revision = revision_;
    job.epoch = epoch_.load();
    remaining.push_back(std::move(job));
    ++kept;
  }
  jobs_ = std::move(remaining);
  if (total_ != 0) total_ = completed_ + kept;
}

TimelinePreviewStatus TimelinePreviewQueue::Status() const {
  TimelinePreviewStatus status;
  status.sequenceId = sequenceId_;
  status.analyzing = analysisPending_;
  const bool validCurrent = currentJob_ && JobValid(*currentJob_);
  const bool nothingLeft = !currentJob_ && jobs_.empty() && !deferred_;
  status.rendering = !canceling_ && (validCurrent || !jobs_.empty());
  status.buildPending = deferred_.has_value();
  status.canceling = currentJob_.has_value() && (canceling_ || !validCurrent);
  status.lastCanceled = canceling_ && nothingLeft;
  status.automatic = automaticBatch_ && !nothingLeft;
  if (total_ != 0) {
    const double running = validCurrent && lane_ ? lane_->Progress() : 0.0;
    status.progress = static_cast<float>((static_cast<double>(completed_) + running) /
                                         static_cast<double>(total_));
  }
  status.completed = completed_;
  status.total = total_;
  status.omitted = omitted_;
  status.error = lastError_;
  return status;
}

bool TimelinePreviewQueue::CancelRendering() {
  if (canceling_ || (!currentJob_ && jobs_.empty() && !deferred_)) return false;
  canceling_ = true;
  deferred_.reset();
  if (lane_) lane_->Cancel();
  if (currentJob_) {
    if (auto* segment = FindPlanSegment(SegmentKey(currentJob_->segment))) {
      SetSegment(*segment, QueueState::Recommended);
    }
  }
  for (const RenderJob& job : jobs_) {
    if (auto* segment = FindPlanSegment(SegmentKey(job.segment))) {
      SetSegment(*segment, QueueState::Recommended);
    }
  }
  jobs_.clear();
  queuedEstimates_.clear();
  if (analysisPending_) {
    ResetMap();
  } else {
    PublishMap();
  }
  Bump();
  return true;
}

bool TimelinePreviewQueue::CancelAutomaticRendering() {
  return automaticBatch_ ? CancelRendering() : false;
}

void TimelinePreviewQueue::OnRenderSettingsChanged() {
  ClearBatch();
  settingsChanged_ = true;
  if (lane_) lane_->Cancel();
  jobs_.clear();
  deferred_.reset();
  canceling_ = false;
}

void TimelinePreviewQueue::SetPreviewSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == previewWidth_ && height == previewHeight_) return;
  previewWidth_ = width;
  previewHeight_ = height;
  OnRenderSettingsChanged();
}

void TimelinePreviewQueue::SetRenderOptions(TimelinePreviewRenderOptions options) {
  options.encoding = std::clamp(options.encoding, 0, 2);
  if (options == renderOptions_) return;
  renderOptions_ = options;
  OnRenderSettingsChanged();
}

void TimelinePreviewQueue::SetGraphicsBaked(bool baked) {
  if (baked == graphicsBaked_) return;
  graphicsBaked_ = baked;
  OnRenderSettingsChanged();
}

void TimelinePreviewQueue::SetStorageLimit(std::uint64_t bytes) {
  budget_ = bytes;
  store_.SetByteLimit(bytes);
  WakeWorker();
}

void TimelinePreviewQueue::RequestMaintenance() { WakeWorker(); }

void TimelinePreviewQueue::NotePlaybackAt(std::int64_t tick) {
  std::optional<RenderPlanKey> found;
  if (tick != std::numeric_limits<std::int64_t>::min() && map_) {
    // The published plan is enough here; the file system is left to the worker.
    if (const PlaybackPreviewSegment* segment = map_->FindReady(tick)) found = SegmentKey(*segment);
  }
  if (found == currentKey_) return;
  currentKey_ = found;
  if (store_.SetCurrent(found)) {
    {
      std::lock_guard lock(workerMutex_);
      if (found) touchKeys_.push_back(*found);
      wake_ = true;
    }
    workerWake_.notify_all();
  }
}

void TimelinePreviewQueue::ReportPreviewFailure(const RenderPlanKey& key,
                                                std::u16string_view text) {
  PlaybackPreviewSegment* segment = FindPlanSegment(key);
  if (segment == nullptr) return;
  SetSegment(*segment, QueueState::Recommended);
  if (!text.empty()) lastError_ = std::u16string(text);
  if (currentKey_ == key) {
    currentKey_.reset();
    store_.SetCurrent(std::nullopt);
  }
  // Published first, so the file is no longer referenced when the worker comes to delete it.
  PublishMap();
  {
    std::lock_guard lock(workerMutex_);
    deleteKeys_.push_back(key);
    wake_ = true;
  }
  workerWake_.notify_all();
  Bump();
}

void TimelinePreviewQueue::SuspendForClear() {
  suspended_ = true;
  epoch_.store(QueueAdvance(epoch_.load()));
  // An id no request carries: the running analysis sees itself canceled.
  latestRequestId_.store(nextRequestId_);
  nextRequestId_ = QueueAdvance(nextRequestId_);
  deferred_.reset();
  jobs_.clear();
  queuedEstimates_.clear();
  store_.SetReferenced({});
  canceling_ = true;
  if (lane_) lane_->Cancel();
  {
    std::lock_guard lock(workerMutex_);
    requestSlot_.reset();
    resultSlot_.reset();
    inventorySlot_.reset();
    deleteKeys_.clear();
    touchKeys_.clear();
    wake_ = false;
  }
  for (auto& segment : plan_.segments) {
    const QueueState state = QueueStateOf(segment);
    if (state == QueueState::Building || state == QueueState::Ready) {
      SetSegment(segment, QueueState::Recommended);
    }
  }
  analysisPending_ = false;
  ResetMap();
  Bump();
}

std::uint64_t TimelinePreviewQueue::ClearFiles(const std::function<bool()>& cancel) {
  // A job that hangs must not hold Clear Caches for good: the caller's cancel is asked while
  // waiting, and a canceled wait deletes nothing.
  const auto canceled = [&] { return cancel && cancel(); };
  while (lane_ && lane_->IsBusy()) {
    if (canceled()) return 0;
    std::this_thread::sleep_for(idlePoll_);
  }
  if (canceled()) return 0;
  return store_.Clear(cancel);
}

void TimelinePreviewQueue::ResumeAfterClear() {
  currentJob_.reset();
  canceling_ = false;
  currentKey_.reset();
  store_.SetCurrent(std::nullopt);
  folderBytes_ = 0;
  folderFiles_ = 0;
  fileSizes_.clear();
  queuedEstimates_.clear();
  measuredBytes_ = 0;
  measuredTicks_ = 0;
  store_.SetReferenced({});
  for (auto& segment : plan_.segments) {
    if (QueueStateOf(segment) == QueueState::Ready) SetSegment(segment, QueueState::Recommended);
  }
  suspended_ = false;
  settingsChanged_ = true;
  PublishMap();
  Bump();
}

// Range rendering.

TimelinePreviewBuildResult TimelinePreviewQueue::RenderRange(std::int64_t start,
                                                             std::int64_t end,
                                                             std::int64_t focus, bool automatic) {
  if (!configured_ || !lane_ || sequenceId_ == 0 || start >= end) {
    return TimelinePreviewBuildResult::Unavailable;
  }
  if (analysisPending_ || plan_.segments.empty()) {
    deferred_ = DeferredRange{start, end, focus, automatic};
    automaticBatch_ = automatic;
    RequestAnalysis();
    analysisPending_ = true;
    Bump();
    return TimelinePreviewBuildResult::PendingAnalysis;
  }
  if (currentJob_ || !jobs_.empty()) return TimelinePreviewBuildResult::AlreadyRunning;
  return StartRange(start, end, focus, automatic);
}

TimelinePreviewBuildResult TimelinePreviewQueue::StartRange(std::int64_t start, std::int64_t end,
                                                            std::int64_t focus, bool automatic) {
  canceling_ = false;
  automaticBatch_ = automatic;
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < plan_.segments.size(); ++i) {
    const auto& segment = plan_.segments[i];
    const QueueState state = QueueStateOf(segment);
    if (segment.end > start && segment.start < end &&
        (state == QueueState::Recommended || state == QueueState::Failed)) {
      candidates.push_back(i);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
    return CloserToFocus(plan_.segments[a], plan_.segments[b], focus);
  });
  if (candidates.empty()) {
    omitted_ = 0;
    return TimelinePreviewBuildResult::UpToDate;
  }
  MeasureRate();
  const BudgetSelection selection = SelectWithinBudget(
      candidates, plan_.segments, BytesInUse(), budget_, measuredBytes_, measuredTicks_);
  omitted_ = selection.omitted;
  lastError_.clear();
  if (selection.selected.empty()) return TimelinePreviewBuildResult::NoRoom;
  total_ = selection.selected.size();
  completed_ = 0;
  for (const std::size_t index : selection.selected) {
    PlaybackPreviewSegment& segment = plan_.segments[index];
    SetSegment(segment, QueueState::Building);
    queuedEstimates_[FormatRenderPlanKey(SegmentKey(segment))] = EstimateBytes(segment);
    jobs_.push_back(RenderJob{project_, segment, stamp_, revision_, epoch_.load()});
  }
  PublishMap();
  Bump();
  DispatchNext();
  return TimelinePreviewBuildResult::Queued;
}

bool TimelinePreviewQueue::JobValid(const RenderJob& job) const {
  return job.stamp == stamp_ && job.revision == revision_ && job.epoch == epoch_.load();
}

PreviewRenderRequest TimelinePreviewQueue::MakeRenderRequest(const RenderJob& job) const {
  const PlaybackPreviewSegment& segment = job.segment;
  const std::int32_t encoding = renderOptions_.encoding;
  // H.264 refuses odd frame sizes; those, and lossless previews, are FFV1.
  const bool h264 = segment.width % 2 == 0 && segment.height % 2 == 0 && encoding != 2;
  PreviewRenderRequest request;
  request.project = job.project;
  request.sequenceId = segment.sequenceId;
  request.outputPath = store_.PathForKey(SegmentKey(segment));
  request.videoCodec = h264 ? 1 : 5;
  request.audioCodec = 0;
  request.audioMixing = false;
  request.container = 3;
  request.videoBitRate = 60000000;
  request.rateControl = 0;
  request.profile = h264 ? 4 : 0;
  request.keyFrameDistance = h264 ? 1 : 0;  // every frame a key frame: playback seeks anywhere
  request.width = segment.width;
  request.height = segment.height;
  request.frameRate = segment.frameRate;
  request.rangeStart = segment.start;
  request.rangeEnd = segment.end;
  request.color = segment.color;
  request.hardwareDecode = renderOptions_.hardwareDecode;
  request.hardwareEncodeAllowed = encoding != 2;
  request.hardwareEncodeRequired = encoding == 1;
  request.leaveOutGeneratedClips = segment.ownFlag == 0;
  return request;
}

void TimelinePreviewQueue::DispatchNext() {
  if (!lane_ || currentJob_ || lane_->IsBusy()) return;
  bool any = false;
  while (!jobs_.empty()) {
    RenderJob job = std::move(jobs_.front());
    jobs_.pop_front();
    any = true;
    if (!JobValid(job)) continue;
    if (!PreviewFitsBudget(budget_, BytesInUse(), EstimateBytes(job.segment))) {
      DropJob(job);
      continue;
    }
    const RenderPlanKey key = SegmentKey(job.segment);
    if (lane_->Submit(MakeRenderRequest(job))) {
      store_.SetPinned(key, true);
      currentJob_ = std::move(job);
      Bump();
      return;
    }
    if (auto* segment = FindPlanSegment(key)) {
      SetSegment(*segment, QueueState::Failed);
      segment->errorText = kLaneBusyText;
    }
    lastError_ = kLaneBusyText;
    ++completed_;
  }
  if (any) {
    PublishMap();
    Bump();
  }
}

void TimelinePreviewQueue::DropJob(const RenderJob& job) {
  const RenderPlanKey key = SegmentKey(job.segment);
  queuedEstimates_.erase(FormatRenderPlanKey(key));
  if (auto* segment = FindPlanSegment(key)) SetSegment(*segment, QueueState::Recommended);
  ++omitted_;
  if (completed_ < total_) --total_;
}

std::uint64_t TimelinePreviewQueue::EstimateBytes(const PlaybackPreviewSegment& segment) const {
  const std::string key = FormatRenderPlanKey(SegmentKey(segment));
  if (const auto size = fileSizes_.find(key); size != fileSizes_.end() && size->second != 0) {
    return size->second;
  }
  if (const auto queued = queuedEstimates_.find(key); queued != queuedEstimates_.end()) {
    return queued->second;
  }
  return EstimatePreviewBytes(segment.end - segment.start, measuredBytes_, measuredTicks_);
}

std::uint64_t TimelinePreviewQueue::BytesInUse() const {
  std::uint64_t bytes = 0;
  for (const auto& segment : plan_.segments) {
    if (QueueStateOf(segment) == QueueState::Ready) bytes += EstimateBytes(segment);
  }
  if (currentJob_) {
    const RenderPlanKey key = SegmentKey(currentJob_->segment);
    const auto planned = std::find_if(plan_.segments.begin(), plan_.segments.end(),
                                      [&](const auto& s) { return SegmentKey(s) == key; });
    if (planned == plan_.segments.end() || QueueStateOf(*planned) != QueueState::Ready) {
      bytes += EstimateBytes(currentJob_->segment);
    }
  }
  return bytes;
}

void TimelinePreviewQueue::MeasureRate() {
  measuredBytes_ = 0;
  measuredTicks_ = 0;
  for (const auto& segment : plan_.segments) {
    if (QueueStateOf(segment) != QueueState::Ready) continue;
    const auto size = fileSizes_.find(FormatRenderPlanKey(SegmentKey(segment)));
    if (size == fileSizes_.end() || size->second == 0) continue;
    measuredBytes_ += size->second;
    measuredTicks_ += static_cast<std::uint64_t>(std::max<std::int64_t>(0, segment.end - segment.start));
  }
}

bool TimelinePreviewQueue::HasRoomNear(std::int64_t tick) {
  if (budget_ == 0) return true;
  const PlaybackPreviewSegment* nearest = nullptr;
  for (const auto& segment : plan_.segments) {
    const QueueState state = QueueStateOf(segment);
    if (state != QueueState::Recommended && state != QueueState::Failed) continue;
    if (nearest == nullptr || FocusDistance(segment, tick) < FocusDistance(*nearest, tick)) {
      nearest = &segment;
    }
  }
  if (nearest == nullptr) return true;
  const std::uint64_t inUse = BytesInUse();
  const std::uint64_t estimate = EstimateBytes(*nearest);
  if (inUse == 0) return true;
  return budget_ >= estimate && budget_ - estimate >= inUse;
}

void TimelinePreviewQueue::ApplyLaneResults() {
  if (!lane_) return;
  for (const PreviewRenderResult& result : lane_->TakeResults()) {
    if (!currentJob_) continue;
    const RenderJob job = std::move(*currentJob_);
    currentJob_.reset();
    const RenderPlanKey key = SegmentKey(job.segment);
    store_.SetPinned(key, false);
    PlaybackPreviewSegment* segment = FindPlanSegment(key);
    if (JobValid(job) && job.segment.sequenceId == sequenceId_ && segment != nullptr) {
      if (result.canceled || canceling_) {
        SetSegment(*segment, QueueState::Recommended);
      } else if (result.success && QueueSamePath(result.outputPath, store_.PathForKey(key))) {
        SetSegment(*segment, QueueState::Ready);
        segment->path = result.outputPath.u16string();
        MeasureRate();
      } else {
        SetSegment(*segment, QueueState::Failed);
        segment->errorText = result.error.empty() ? std::u16string(kRenderFailedText)
                                                  : crl::platform::WidenText(result.error);
        lastError_ = segment->errorText;
      }
      ++completed_;
      PublishMap();
      Bump();
    }
    // The worker sweeps the folder and lists what the lane wrote.
    WakeWorker();
  }
}

}  // namespace rhv::media
