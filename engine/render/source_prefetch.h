#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/queue/playback_prefetch.h"
#include "engine/render/layer_sources.h"

// The program renderer's side of playback prefetch: decoders of coming clips opened and
// positioned on the prefetch thread, then adopted into the worker's source states.
namespace rhv::engine {

// A layer source state opened ahead, with the byte size of the frame it decoded.
class PrefetchedSourceState final : public PrefetchedPlayer {
 public:
  PrefetchedSourceState(std::unique_ptr<LayerSourceState> state, std::uint64_t frameBytes,
                        const void* owner);
  std::uint64_t ClipId() const override { return state_->clipId; }
  std::int64_t ClipEnd() const override { return state_->clipEnd; }
  std::uint64_t FrameBytes() const override { return state_->cachedFrame ? frameBytes_ : 0; }
  PrefetchDecoderHint Hint() const override;
  bool Park(rhv::media::DecodedFrameStore& store,
            const std::shared_ptr<crl::ui::GraphicsDevice>& device) override;
  std::unique_ptr<LayerSourceState> Take() { return std::move(state_); }

 private:
  std::unique_ptr<LayerSourceState> state_;
  std::uint64_t frameBytes_ = 0;
  const void* owner_ = nullptr;
};

// The look-ahead pass a playback queue runs: the sources of the coming edits, in the order
// playback needs them, opened unless a known decoder reaches them by reading on.
void RunSourcePrefetchPass(const ProgramPrefetchRequest& request, const PrefetchServices& services,
                           PlaybackPrefetch& prefetch, std::uint64_t generation);

// The worker takes the prefetched states of the plan's clips into `states` where it has no open
// decoder for that clip, stamping them with `frameSerial`; the others go back to be closed.
// Returns how many were adopted.
std::uint32_t AdoptPrefetchedSources(SourceStateMap& states, const std::vector<std::uint64_t>& clipIds,
                                     std::uint64_t frameSerial, PlaybackPrefetch& prefetch);

// A hint for every open decoder of `states`, made for the request at `time`.
std::vector<PrefetchDecoderHint> OpenSourceHints(const SourceStateMap& states, std::int64_t time);

}  // namespace rhv::engine
