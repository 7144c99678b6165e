#include "engine/queue/playback_prefetch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/threads/thread_start.h"
#include "platform/time/saturating_ticks.h"

namespace rhv::engine {
namespace {

constexpr double kTicksPerSecondF = 254016000000.0;
constexpr std::int64_t kMinLookAhead = 127008000000;   // 0.5 s
constexpr std::int64_t kMaxLookAhead = 2032128000000;  // 8 s
constexpr std::int64_t kMinReach = 127008000000;       // 0.5 s
constexpr std::int64_t kReachFrames = 8;

// Mean seconds per open; 0 without opens or for a value no mean can have.
double PrefetchMeanSeconds(std::uint64_t microseconds, std::uint64_t opens) {
  if (opens == 0) return 0.0;
  const double mean = static_cast<double>(microseconds) / static_cast<double>(opens) / 1e6;
  return std::isfinite(mean) && mean >= 0.0 ? mean : 0.0;
}

bool Contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::int64_t PrefetchLookAhead(const PrefetchServices& services, const PrefetchCounters& counters,
                               double speed) {
  const double a = PrefetchMeanSeconds(services.workerOpenUs, services.workerOpens);
  const double c = PrefetchMeanSeconds(
      counters.openUs.load() + counters.decodeUs.load() + counters.convertUs.load(),
      counters.opens.load());
  const double cost = c > a ? c : a;
  const double magnitude = std::fabs(speed);
  const double w = std::max(1.5, 3.0 * cost) * kTicksPerSecondF *
                   (std::isfinite(magnitude) && magnitude > 0.01 ? magnitude : 1.0);
  if (!(w < static_cast<double>(kMaxLookAhead))) return kMaxLookAhead;
  return std::clamp(static_cast<std::int64_t>(w), kMinLookAhead, kMaxLookAhead);
}

std::int64_t PrefetchReach(std::int64_t frameDuration) {
  const std::int64_t reach =
      crl::ticks::Saturate(static_cast<crl::ticks::Int128>(std::max<std::int64_t>(frameDuration, 1)) *
                           kReachFrames);
  return std::max(reach, kMinReach);
}

PrefetchDecoderHint* FindCoveringHint(std::vector<PrefetchDecoderHint>& hints,
                                      const DecodeSource& source,
                                      const std::u16string& playablePath,
                                      std::int64_t requestTime, std::int64_t reach) {
  for (PrefetchDecoderHint& hint : hints) {
    if (hint.clipId == source.clipId) return &hint;
    if (hint.mediaPath != playablePath || hint.position == kUnknownPrefetchTime ||
        source.planTime < hint.clipEnd || Contains(source.planClipIds, hint.clipId)) {
      continue;
    }
    // Where the decoder will be once its own clip has played to its end.
    std::int64_t expected = hint.position;
    if (hint.time != kUnknownPrefetchTime && hint.time < hint.clipEnd) {
      expected = crl::ticks::SaturatingAdd(
          hint.position,
          crl::ticks::SaturatingSub(hint.clipEnd, std::max(hint.time, requestTime)));
    }
    if (expected <= source.sourceTime &&
        source.sourceTime <= crl::ticks::SaturatingAdd(expected, reach)) {
      return &hint;
    }
  }
  return nullptr;
}

void CoverHint(PrefetchDecoderHint& hint, const DecodeSource& source) {
  const std::int64_t rest =
      source.planTime < source.clipEnd ? crl::ticks::SaturatingSub(source.clipEnd, source.planTime)
                                       : 0;
  hint.clipId = source.clipId;
  hint.position = crl::ticks::SaturatingAdd(source.sourceTime, rest);
  hint.clipEnd = source.clipEnd;
  hint.time = kUnknownPrefetchTime;
}

PlaybackPrefetch::PlaybackPrefetch(PrefetchPass pass, PrefetchServicesSource services)
    : pass_(std::move(pass)), services_(std::move(services)) {}

PlaybackPrefetch::~PlaybackPrefetch() { Shutdown(); }

void PlaybackPrefetch::Start(bool enable) {
  std::lock_guard lock(mutex_);
  if (enabled_ == enable) return;
  enabled_ = enable;
  if (enable && !thread_.joinable() && !stop_) {
    thread_ = crl::platform::StartThread(
        {.name = "program-prefetch", .priority = crl::platform::ThreadPriority::BelowNormal},
        [this] { Main(); });
  }
}

void PlaybackPrefetch::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    generation_.fetch_add(1);
    request_.reset();
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PlaybackPrefetch::Post(ProgramPrefetchRequest request) {
  {
    std::lock_guard lock(mutex_);
    if (!enabled_ || stop_) return;
    request_ = std::move(request);
  }
  work_.notify_all();
}

void PlaybackPrefetch::Cancel(bool park) {
  PrefetchedPlayers taken;
  {
    std::lock_guard lock(mutex_);
    if (!enabled_) return;
    generation_.fetch_add(1);
    request_.reset();
    taken.swap(listed_);
  }
  if (!park || taken.empty()) return;
  const std::optional<PrefetchServices> services = services_ ? services_() : std::nullopt;
  if (!services) return;
  for (auto& player : taken) Park(std::move(player), *services);
}

void PlaybackPrefetch::Return(PrefetchedPlayers players) {
  bool moved = false;
  {
    std::lock_guard lock(mutex_);
    if (!enabled_ || stop_) return;
    for (auto& player : players) {
      if (!player || returned_.size() >= kMaxReturnedPlayers) continue;
      returned_.push_back(std::move(player));
      moved = true;
    }
  }
  if (moved) work_.notify_all();
}

PrefetchedPlayers PlaybackPrefetch::Adopt(const std::vector<std::uint64_t>& clipIds) {
  PrefetchedPlayers taken;
  std::lock_guard lock(mutex_);
  for (auto& player : listed_) {
    if (Contains(clipIds, player->ClipId())) taken.push_back(std::move(player));
  }
  std::erase(listed_, nullptr);
  return taken;
}

void PlaybackPrefetch::Park(std::unique_ptr<PrefetchedPlayer> player,
                            const PrefetchServices& services) {
  if (player && services.decodedFrames != nullptr && services.device &&
      player->Park(*services.decodedFrames, services.device)) {
    counters_.parked.fetch_add(1);
  }
}

bool PlaybackPrefetch::Cancelled(std::uint64_t generation) const {
  return generation_.load() != generation;
}

bool PlaybackPrefetch::NewerRequestWaiting() const {
  std::lock_guard lock(mutex_);
  return request_.has_value();
}

PrefetchedPlayers PlaybackPrefetch::TakeUnneeded(const std::vector<std::uint64_t>& keep) {
  PrefetchedPlayers taken;
  std::lock_guard lock(mutex_);
  for (auto& player : listed_) {
    if (!Contains(keep, player->ClipId())) taken.push_back(std::move(player));
  }
  std::erase(listed_, nullptr);
  return taken;
}

std::vector<PrefetchDecoderHint> PlaybackPrefetch::ListedHints() const {
  std::vector<PrefetchDecoderHint> hints;
  std::lock_guard lock(mutex_);
  for (const auto& player : listed_) {
    PrefetchDecoderHint hint = player->Hint();
    hint.time = kUnknownPrefetchTime;
    hints.push_back(std::move(hint));
  }
  return hints;
}

bool PlaybackPrefetch::HasRoomFor(std::uint64_t frameBytes) const {
  std::lock_guard lock(mutex_);
  if (listed_.size() >= kMaxPrefetchedPlayers) return false;
  if (listed_.empty()) return true;
  std::uint64_t sum = 0;
  for (const auto& player : listed_) sum += player->FrameBytes();
  return sum <= kPrefetchFrameBudget && frameBytes <= kPrefetchFrameBudget - sum;
}

std::unique_ptr<PrefetchedPlayer> PlaybackPrefetch::List(std::unique_ptr<PrefetchedPlayer> player,
                                                         std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (stop_ || generation_.load() != generation) return player;
  listed_.push_back(std::move(player));
  return nullptr;
}

std::size_t PlaybackPrefetch::ListedCount() const {
  std::lock_guard lock(mutex_);
  return listed_.size();
}

void PlaybackPrefetch::Main() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || request_.has_value() || !returned_.empty(); });
    if (stop_) return;
    // The returned players are destroyed at the end of the pass, so their decoders close here
    // rather than on the worker.
    PrefetchedPlayers returned;
    returned.swap(returned_);
    std::optional<ProgramPrefetchRequest> request = std::move(request_);
    request_.reset();
    const std::uint64_t generation = generation_.load();
    lock.unlock();
    const std::optional<PrefetchServices> services = services_ ? services_() : std::nullopt;
    if (!services) {
      returned.clear();
      request.reset();
      lock.lock();
      return;
    }
    if (request && request->snapshot && services->device && pass_) {
      pass_(*request, *services, *this, generation);
    }
    returned.clear();
    request.reset();
    lock.lock();
  }
}

}  // namespace rhv::engine
