#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/analyses/queues/analysis_worker_queue.h"
#include "media/analyses/stabilization/stabilization_motion.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// What a scene colour analysis is made from: the document and every probed fact of the item
// that could change its picture. Rates and pixel aspects compare by value (1/2 equals 2/4).
struct SceneColorKey {
  std::uint64_t ownerToken = 0;
  rhv::project::MediaItem facts;  // only the compared fields are filled
  friend bool operator==(const SceneColorKey& a, const SceneColorKey& b);
};
SceneColorKey MakeSceneColorKey(const rhv::project::MediaItem& item, std::uint64_t ownerToken);

// Scene colours of the media items on tracks that show them: at most 16 requests pending, one
// below-normal worker.
class SceneColorQueue {
 public:
  using Analysis = std::function<std::optional<rhv::project::MediaSceneColors>(
      const rhv::project::MediaItem& item, const std::atomic<bool>& cancel, std::string* error)>;
  using Result =
      AnalysisWorkerQueue<SceneColorKey, rhv::project::MediaItem,
                          std::optional<rhv::project::MediaSceneColors>>::Result;
  static constexpr std::size_t kPendingLimit = 16;

  // An empty analysis means AnalyzeSceneColors.
  explicit SceneColorQueue(Analysis analysis = {});
  // False for media id 0, an item without video or a still, a remembered equal request, a
  // stopping or full queue.
  bool Request(std::uint64_t mediaId, const rhv::project::MediaItem& item, std::uint64_t ownerToken);
  std::vector<Result> TakeCompleted() { return queue_.TakeCompleted(); }

 private:
  AnalysisWorkerQueue<SceneColorKey, rhv::project::MediaItem,
                      std::optional<rhv::project::MediaSceneColors>>
      queue_;
};

struct StabilizeInput {
  std::u16string path;
  std::int64_t duration = 0;
  crl::Rational frameRate{0, 1};
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct StabilizeKey {
  std::uint64_t ownerToken = 0;
  StabilizeInput input;
  friend bool operator==(const StabilizeKey& a, const StabilizeKey& b);
};

// Stabilisation motion of media items of clips with a Stabilize effect: at most 4 requests
// pending, one worker at normal priority. The owner holds it while the editor plays or scrubs:
// each Hold keeps the running analysis asleep until 2 s after the clock's current time.
class StabilizeQueue {
 public:
  using Analysis = std::function<StabilizationMotion(
      const StabilizeInput& input, const std::atomic<bool>& cancel, std::string* error,
      const std::atomic<std::int64_t>* pauseUntil, std::atomic<float>* progress)>;
  using Result = AnalysisWorkerQueue<StabilizeKey, StabilizeInput, StabilizationMotion>::Result;
  // Steady-clock microseconds; tests give their own.
  using Clock = std::function<std::int64_t()>;
  static constexpr std::size_t kPendingLimit = 4;
  static constexpr std::int64_t kPauseHoldMicroseconds = 2000000;

  // An empty analysis means AnalyzeStabilizationMotion; an empty clock the steady clock.
  explicit StabilizeQueue(Analysis analysis = {}, Clock clock = {});
  // False for media id 0, an empty path, a remembered equal request, a stopping or full queue.
  bool Request(std::uint64_t mediaId, std::u16string path, std::int64_t duration,
               crl::Rational frameRate, std::int32_t width, std::int32_t height,
               std::uint64_t ownerToken);
  std::vector<Result> TakeCompleted() { return queue_->TakeCompleted(); }
  void Forget(std::uint64_t mediaId) { queue_->Forget(mediaId); }
  void Clear() { queue_->Clear(); }
  std::uint64_t CurrentMediaId() const { return queue_->CurrentMediaId(); }

  // Shared with the running analysis without the lock.
  float Progress() const { return progress_.load(); }
  void Hold() { pauseUntil_ = clock_() + kPauseHoldMicroseconds; }
  void Release() { pauseUntil_ = 0; }
  std::int64_t PauseDeadline() const { return pauseUntil_.load(); }

 private:
  const Analysis analysis_;
  const Clock clock_;
  std::atomic<float> progress_{0.0f};
  std::atomic<std::int64_t> pauseUntil_{0};
  // Last: the worker, which uses the members above, stops before they go.
  std::unique_ptr<AnalysisWorkerQueue<StabilizeKey, StabilizeInput, StabilizationMotion>> queue_;
};

}  // namespace rhv::media
