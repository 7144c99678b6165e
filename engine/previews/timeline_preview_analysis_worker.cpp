// The timeline preview queue's worker thread: plans the sequence, notices changed source files
// and does every piece of file work on the previews folder.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <set>
#include <unordered_set>

#include "engine/previews/timeline_preview_queue.h"
#include "platform/files/paths.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace {

using AnalysisSourceState = TimelinePreviewQueue::SourceState;

// statx on a dead network mount can block for minutes. The read runs on a thread of its own;
// when it misses the deadline the thread is left to finish alone and the file counts as
// unreadable.
crl::platform::FileIdentity AnalysisIdentityWithin(const std::u16string& path,
                                                   std::chrono::milliseconds deadline) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    crl::platform::FileIdentity identity;
  };
  auto shared = std::make_shared<Shared>();
  std::thread reader;
  try {
    reader = crl::platform::StartThread({"rhv-preview-id"}, [shared, path] {
      crl::platform::FileIdentity identity =
          crl::platform::QueryFileIdentity(std::filesystem::path(path));
      std::lock_guard lock(shared->mutex);
      shared->identity = std::move(identity);
      shared->finished = true;
      shared->done.notify_all();
    });
  } catch (const std::system_error&) {
    return {};
  }
  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_for(lock, deadline, [&] { return shared->finished; })) {
    lock.unlock();
    reader.detach();
    return {};
  }
  crl::platform::FileIdentity identity = shared->identity;
  lock.unlock();
  reader.join();
  return identity;
}

struct AnalysisSourceWalk {
  const rhv::project::Project& project;
  const std::function<bool()>& canceled;
  std::chrono::milliseconds deadline;
  std::unordered_set<std::uint64_t> visited;
  std::set<std::u16string> keys;
  std::vector<std::pair<std::u16string, AnalysisSourceState>> found;
  bool stopped = false;

  bool Canceled() {
    if (!stopped && canceled && canceled()) stopped = true;
    return stopped;
  }

  void Add(const std::u16string& path) {
    if (path.empty()) return;
    std::u16string normal = crl::platform::LexicallyNormalForm(path);
    // Only '/' separates here, so the normal form is already the key.
    if (!keys.insert(normal).second) return;
    AnalysisSourceState state;
    state.identity = AnalysisIdentityWithin(normal, deadline);
    state.path = normal;
    found.emplace_back(std::move(normal), std::move(state));
  }

  void Visit(std::uint64_t sequenceId) {
    if (Canceled() || !visited.insert(sequenceId).second) return;
    const rhv::project::Sequence* sequence = project.FindSequence(sequenceId);
    if (sequence == nullptr) return;
    for (const auto& track : sequence->TracksOfKind(rhv::project::TrackKind::Video)) {
      if (!track->enabled) continue;
      for (const auto& clip : *track->clips) {
        if (Canceled()) return;
        if (!clip->enabled) continue;
        if (clip->kind == rhv::project::ClipKind::Nested) {
          Visit(clip->sourceId);
          continue;
        }
        const auto kind = static_cast<std::int32_t>(clip->kind);
        if (kind >= 1 && kind <= 11) continue;  // not a video clip
        const rhv::project::MediaItem* item = project.FindMedia(clip->sourceId);
        if (item == nullptr) continue;
        Add(item->path);
        if (item->optimizedState == rhv::project::OptimizedMediaState::Ready &&
            !item->optimizedPath.empty() &&
            std::filesystem::path(item->optimizedPath) != std::filesystem::path(item->path)) {
          Add(item->optimizedPath);
        }
      }
    }
  }
};

}  // namespace

bool operator==(const TimelinePreviewQueue::SourceState& a,
                const TimelinePreviewQueue::SourceState& b) {
  const auto& x = a.identity;
  const auto& y = b.identity;
  return std::filesystem::path(a.path) == std::filesystem::path(b.path) && x.valid == y.valid &&
         x.volume_serial == y.volume_serial && x.size == y.size && x.file_id == y.file_id &&
         x.last_write_time == y.last_write_time && x.change_time == y.change_time;
}

std::vector<TimelinePreviewQueue::SourceState> TimelinePreviewQueue::SnapshotSources(
    const rhv::project::Project& project, std::uint64_t sequenceId,
    const std::function<bool()>& canceled, std::chrono::milliseconds identityDeadline) {
  AnalysisSourceWalk walk{project, canceled, identityDeadline, {}, {}, {}};
  walk.Visit(sequenceId);
  std::sort(walk.found.begin(), walk.found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SourceState> sources;
  sources.reserve(walk.found.size());
  for (auto& entry : walk.found) sources.push_back(std::move(entry.second));
  return sources;
}

bool TimelinePreviewQueue::WorkCanceled(std::uint64_t requestId) const {
  return stop_.load() || latestRequestId_.load() != requestId;
}

void TimelinePreviewQueue::AnalysisMain() {
  for (;;) {
    std::optional<AnalysisRequest> request;
    bool wake = false;
    std::vector<RenderPlanKey> deletes;
    std::vector<RenderPlanKey> touches;
    {
      std::unique_lock lock(workerMutex_);
      workerWake_.wait(lock, [&] {
        return stop_.load() || requestSlot_ || wake_ || !deleteKeys_.empty() ||
               !touchKeys_.empty();
      });
      if (stop_.load()) return;
      request = std::move(requestSlot_);
      requestSlot_.reset();
      // Marked while the lock is still held, so the interface thread never sees the request
      // gone from the slot and nothing running.
      if (request) analysisRunning_.store(true);
      wake = std::exchange(wake_, false);
      deletes = std::exchange(deleteKeys_, {});
      touches = std::exchange(touchKeys_, {});
    }
    for (const RenderPlanKey& key : deletes) store_.Discard(key);
    for (const RenderPlanKey& key : touches) store_.Touch(key);
    bool maintenance = wake || !deletes.empty();
    std::optional<AnalysisResult> result;
    const bool analysed = request.has_value();
    if (request) {
      bool newPlan = false;
      result = ProcessRequest(std::move(*request), newPlan);
      maintenance = maintenance || newPlan;
    }
    std::optional<std::pair<TimelinePreviewInventory, std::uint64_t>> inventory;
    if (maintenance) {
      store_.Sweep();
      TimelinePreviewInventory listed = store_.Inventory();
      if (result) {
        for (PlaybackPreviewSegment& segment : result->plan.segments) {
          if (segment.state == kPlaybackPreviewReady &&
              !listed.keys.contains(FormatRenderPlanKey(SegmentKey(segment)))) {
            segment.state = static_cast<std::int32_t>(TimelinePreviewSegmentState::Recommended);
            segment.path.clear();
          }
        }
      }
      const std::uint64_t epoch = result ? result->request.epoch : epoch_.load();
      inventory.emplace(std::move(listed), epoch);
    }
    if (analysed || result || inventory) {
      std::lock_guard lock(workerMutex_);
      if (result) resultSlot_ = std::move(result);
      if (inventory) inventorySlot_ = std::move(inventory);
      // Cleared only with the result in its slot: the interface thread, seeing nothing running
      // and no result yet, would post the same analysis again.
      if (analysed) analysisRunning_.store(false);
    }
  }
}

std::optional<TimelinePreviewQueue::AnalysisResult> TimelinePreviewQueue::ProcessRequest(
    AnalysisRequest request, bool& newPlan) {
  // An exception leaving this thread would end the editor. A plan that cannot be made goes
  // back empty with a message, so the interface stops waiting for it.
  AnalysisResult failed;
  failed.request = request;
  failed.request.project.reset();
  failed.plan.sequenceId = request.sequenceId;
  std::optional<AnalysisResult> result;
  try {
    result = AnalyzeRequest(std::move(request), newPlan);
  } catch (const std::exception&) {
    failed.error = u"The playback preview plan could not be made.";
    result = std::move(failed);
    newPlan = false;
  }
  return result;
}

std::optional<TimelinePreviewQueue::AnalysisResult> TimelinePreviewQueue::AnalyzeRequest(
    AnalysisRequest request, bool& newPlan) {
  const std::uint64_t id = request.requestId;
  const std::function<bool()> canceled = [this, id] { return WorkCanceled(id); };
  AnalysisResult result;
  result.plan.sequenceId = request.sequenceId;
  std::vector<SourceState> before;
  bool analyse = true;
  if (request.recheck) {
    std::vector<SourceState> reread = request.sources;
    for (SourceState& source : reread) {
      if (canceled()) break;
      source.identity = AnalysisIdentityWithin(source.path, identityDeadline_);
    }
    if (!canceled()) {
      if (reread == request.sources) {
        result.sources = std::move(reread);
        result.unchanged = true;
        analyse = false;
      } else {
        sourcesChangedRequestId_.store(id);
        before = std::move(reread);
      }
    }
  } else if (request.project) {
    before = SnapshotSources(*request.project, request.sequenceId, canceled, identityDeadline_);
  }
  if (analyse && request.project && !canceled()) {
    TimelinePreviewAnalysisOptions options;
    options.renderOptions = request.options;
    options.cutStep = kTimelinePreviewCutStep;
    options.cancel = canceled;
    options.width = request.width;
    options.height = request.height;
    options.graphicsBaked = request.graphicsBaked;
    // A source replaced while the plan was made gets one more pass; a second change is left
    // to the next recheck.
    for (int pass = 0; pass < 2; ++pass) {
      result.plan = analyze_(*request.project, request.sequenceId, options);
      if (canceled()) break;
      std::vector<SourceState> after =
          SnapshotSources(*request.project, request.sequenceId, canceled, identityDeadline_);
      result.sources = after;
      if (after == before) break;
      before = std::move(after);
    }
  }
  if (canceled()) {
    {
      std::lock_guard lock(workerMutex_);
      if (requestSlot_) return std::nullopt;
    }
    result.plan = {};
    result.plan.sequenceId = request.sequenceId;
    result.unchanged = true;
  } else if (analyse && request.project) {
    result.plan = store_.AttachExisting(std::move(result.plan));
    TimelinePreviewCache::KeySet referenced;
    for (const auto& segment : result.plan.segments) {
      if (segment.state == kPlaybackPreviewReady) {
        referenced.insert(FormatRenderPlanKey(SegmentKey(segment)));
      }
    }
    store_.SetReferenced(std::move(referenced));
    newPlan = true;
  }
  result.request = std::move(request);
  result.request.sources.clear();
  return result;
}

}  // namespace rhv::media
