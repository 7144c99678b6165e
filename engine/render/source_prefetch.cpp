#include "engine/render/source_prefetch.h"

#include <algorithm>
#include <utility>

#include "engine/builder/prefetch_sources.h"
#include "media/bytes/source_byte_cache.h"
#include "project/model/project.h"
#include "project/tracks/track.h"

namespace rhv::engine {
namespace {

constexpr std::uint64_t kPrefetchWarmBytes = 8388608;  // 8 MiB

std::uint64_t SourceFrameBytes(const rhv::project::MediaItem& media) {
  return static_cast<std::uint64_t>(std::max(media.width, 0)) *
         static_cast<std::uint64_t>(std::max(media.height, 0)) * 4;
}

// The first bytes of the files under the playhead, so that opening them does not wait on disk.
void WarmSourceFiles(const rhv::project::Project& project, const rhv::project::Sequence& sequence,
                     std::int64_t time, rhv::media::SourceByteCache& cache) {
  for (const rhv::project::Track& track :
       sequence.TracksOfKind(rhv::project::TrackKind::Video)) {
    const rhv::project::Clip* clip = track.ClipAtTime(time);
    if (clip == nullptr) continue;
    const rhv::project::MediaItem* media = project.FindMedia(clip->sourceId);
    if (media == nullptr) continue;
    const std::u16string& path = LayerMediaPath(*media);
    if (!path.empty()) rhv::media::ReadSourceFileBytes(cache, path, kPrefetchWarmBytes);
  }
}

}  // namespace

PrefetchedSourceState::PrefetchedSourceState(std::unique_ptr<LayerSourceState> state,
                                             std::uint64_t frameBytes, const void* owner)
    : state_(std::move(state)), frameBytes_(frameBytes), owner_(owner) {}

PrefetchDecoderHint PrefetchedSourceState::Hint() const {
  return {state_->clipId, state_->path, state_->position, state_->clipEnd, kUnknownPrefetchTime};
}

bool PrefetchedSourceState::Park(rhv::media::DecodedFrameStore& store,
                                 const std::shared_ptr<crl::ui::GraphicsDevice>&) {
  if (!state_ || !state_->decoder.IsOpen()) return false;
  ParkSourceState(std::move(state_), &store, owner_);
  return true;
}

void RunSourcePrefetchPass(const ProgramPrefetchRequest& request, const PrefetchServices& services,
                           PlaybackPrefetch& prefetch, std::uint64_t generation) {
  std::shared_ptr<const rhv::project::Project> snapshot = request.snapshot;
  const rhv::project::Sequence* sequence =
      snapshot ? snapshot->FindSequence(request.sequenceId) : nullptr;
  if (sequence == nullptr) return;
  if (services.sourceBytes != nullptr) {
    WarmSourceFiles(*snapshot, *sequence, request.time, *services.sourceBytes);
  }
  const std::function<bool()> cancelled = [&] { return prefetch.Cancelled(generation); };
  const ProgramPlaybackOptions& playback = request.playback;
  const std::int64_t window = PrefetchLookAhead(services, prefetch.Counters(), playback.speed);
  const std::vector<DecodeSource> sources = PlanPrefetchSources(
      *snapshot, *sequence, request.time, window,
      PrefetchPlayback{playback.speed, playback.loop, playback.loopStart, playback.loopEnd},
      request.ignoreOptimizedMedia, request.softwareDecodeOptimized);
  sequence = nullptr;
  snapshot.reset();
  if (cancelled() || prefetch.NewerRequestWaiting()) return;

  std::vector<std::uint64_t> needed;
  for (const DecodeSource& source : sources) needed.push_back(source.clipId);
  for (auto& player : prefetch.TakeUnneeded(needed)) prefetch.Park(std::move(player), services);

  std::vector<PrefetchDecoderHint> hints = request.hints;
  for (PrefetchDecoderHint& hint : prefetch.ListedHints()) hints.push_back(std::move(hint));

  // Prefetched decoders are parked and taken under the prefetch's own name in the store.
  const void* owner = &prefetch;
  PrefetchCounters& counters = prefetch.Counters();
  for (const DecodeSource& source : sources) {
    if (cancelled() || prefetch.NewerRequestWaiting()) break;
    const std::int64_t reach = PrefetchReach(SourceFrameDuration(source.media));
    const std::u16string& playable = LayerMediaPath(source.media);
    if (PrefetchDecoderHint* hint =
            FindCoveringHint(hints, source, playable, request.time, reach)) {
      CoverHint(*hint, source);
      counters.covered.fetch_add(1);
      continue;
    }
    const std::uint64_t bytes = SourceFrameBytes(source.media);
    if (!prefetch.HasRoomFor(bytes)) break;

    ProgramLayer layer;
    layer.media = source.media;
    layer.clip.id = source.clipId;
    layer.clip.motion = source.motion;
    layer.sourceTime = source.sourceTime;
    std::unique_ptr<LayerSourceState> state = NewSourceState();
    if (services.decodedFrames != nullptr) {
      if (auto pooled = TakePooledSource(layer, services.decodedFrames, owner)) {
        state = std::move(pooled);
        counters.storeHits.fetch_add(1);
      }
    }
    state->clipId = source.clipId;
    state->clipEnd = source.clipEnd;

    SourceStatistics statistics;
    SourceJob job;
    job.device = services.device;
    job.sourceBytes = services.sourceBytes;
    job.frameCache = services.frameCache;
    job.cutouts = services.cutoutCache;
    job.cancelled = cancelled;
    job.statistics = &statistics;
    const std::int32_t divisor = std::max(request.previewDivisor, 1);
    job.geometry = LayerGeometry{true,
                                 source.width,
                                 source.height,
                                 std::max(source.width / divisor, 1),
                                 std::max(source.height / divisor, 1),
                                 source.planTime};
    job.forwardPlayback = playback.speed >= 0.0;
    bool coarse = false;
    const bool prepared = PrepareLayerSource(*state, layer, job, coarse).has_value();
    counters.opens.fetch_add(statistics.opens);
    counters.openUs.fetch_add(statistics.openUs);
    counters.decodeUs.fetch_add(statistics.decodeUs);
    counters.convertUs.fetch_add(statistics.convertUs);

    auto player = std::make_unique<PrefetchedSourceState>(std::move(state), bytes, owner);
    if (!prepared || cancelled()) {
      prefetch.Park(std::move(player), services);
      continue;
    }
    PrefetchDecoderHint hint = player->Hint();
    CoverHint(hint, source);
    hints.push_back(std::move(hint));
    if (auto back = prefetch.List(std::move(player), generation)) {
      prefetch.Park(std::move(back), services);
    }
  }
}

std::uint32_t AdoptPrefetchedSources(SourceStateMap& states,
                                     const std::vector<std::uint64_t>& clipIds,
                                     std::uint64_t frameSerial, PlaybackPrefetch& prefetch) {
  std::uint32_t adopted = 0;
  PrefetchedPlayers back;
  for (auto& player : prefetch.Adopt(clipIds)) {
    auto* source = dynamic_cast<PrefetchedSourceState*>(player.get());
    auto found = states.find(player->ClipId());
    const bool live = found != states.end() && found->second && found->second->decoder.IsOpen();
    if (source == nullptr || live) {
      back.push_back(std::move(player));
      continue;
    }
    std::unique_ptr<LayerSourceState> state = source->Take();
    state->lastUse = frameSerial;
    states[state->clipId] = std::move(state);
    ++adopted;
  }
  prefetch.Counters().adoptions.fetch_add(adopted);
  if (!back.empty()) prefetch.Return(std::move(back));
  return adopted;
}

std::vector<PrefetchDecoderHint> OpenSourceHints(const SourceStateMap& states, std::int64_t time) {
  std::vector<PrefetchDecoderHint> hints;
  for (const auto& [clipId, state] : states) {
    if (!state || !state->decoder.IsOpen()) continue;
    hints.push_back({clipId, state->path, state->position, state->clipEnd, time});
  }
  return hints;
}

}  // namespace rhv::engine
