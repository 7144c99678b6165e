#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_decoder.h"
#include "audio/effects/audio_effects.h"
#include "audio/mix/audio_mix.h"
#include "audio/mixing/clip_mix.h"
#include "audio/mixing/live_clip_override_table.h"
#include "audio/ring/audio_ring_buffer.h"
#include "audio/stretch/pitch_preserving_stretcher.h"
#include "project/clips/clip.h"

namespace rhv::engine {

// What makes two decoders interchangeable: the same file read the same way, and the file still
// the one that was probed.
struct PlaybackDecoderKey {
  std::u16string mediaPath;
  int32_t streamIndex = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int64_t mediaFacts[6] = {};
  media::SourceBytesProvider* residentMedia = nullptr;
};

// Element by element, "/" and "\" alike, case as written.
bool SameMediaPath(std::u16string_view a, std::u16string_view b);
bool SameDecoderKey(const PlaybackDecoderKey& a, const PlaybackDecoderKey& b);
// The optimized file when it is ready, else the item's own.
const std::u16string& PlaybackMediaPath(const project::MediaItem& item);

// One source of the mix being played, with its decoder and where that decoder stands.
struct PlaybackDecoderState {
  AudioMixSource source;
  project::Clip readGeometry;  // the clip widened into its handles for crossfades
  std::unique_ptr<ClipAudioDecoder> decoder;
  AudioEffectStates effects;
  std::unique_ptr<ClipStretchReader> stretch;
  std::vector<float> scratch;
  PlaybackDecoderKey key;
  // The generation the decoder works for; its cancel check compares it with the engine's.
  std::shared_ptr<std::atomic<uint64_t>> owner;
  int64_t nextFrame = -1;  // the timeline frame the decoder delivers next; -1 forces a seek
  bool open = false;
  bool openAttempted = false;
};

// What a request asks to hear, in ticks, before it is worked out in frames.
struct PlaybackRange {
  int64_t start = 0;
  int64_t scrubDuration = 0;  // ≥ 1 for a scrub snippet
  int64_t loopIn = 0;
  int64_t loopOut = 0;
  bool loop = false;
  double speed = 1.0;
};

// Speeds below 0.25 (and non-finite ones) play at 1; 0.25 to 1 stay fractional; from 1 up to 32
// they become whole numbers.
double NormalisePlaybackSpeed(double speed);

// The render step of the playback engine: the current mix becomes blocks of at most 1024
// interleaved float frames in its sample ring. It owns the decoders of the playing sources and
// the pool of parked ones. Everything here runs on one thread (the engine's render thread);
// only the generation counter, the live override table and the ring are shared.
class PlaybackRenderer {
 public:
  static constexpr int64_t kBlockFrames = 1024;

  struct Services {
    const std::atomic<uint64_t>* generation = nullptr;  // the engine's command counter
    OpenClipAudioDecoder open;
    const LiveClipOverrideTable* overrides = nullptr;  // may be null
    std::function<void(std::string message, int32_t kind)> report;
  };

  explicit PlaybackRenderer(Services services);
  ~PlaybackRenderer();
  PlaybackRenderer(const PlaybackRenderer&) = delete;
  PlaybackRenderer& operator=(const PlaybackRenderer&) = delete;

  // The store of files held in memory that decoders opened from now on read through (may be
  // null). Decoders opened with another store are not reused, so a change reaches every source.
  void SetResidentMedia(media::SourceBytesProvider* resident) { resident_ = resident; }
  // The command generation the following work belongs to; it stays current until a newer
  // command moves the engine's counter on.
  void Begin(uint64_t generation);
  // Sets up the mix and the range: false when there is nothing to play (an empty mix, an empty
  // loop range, a start at the end of the range), when the generation was superseded, or when
  // the slow-motion stretcher could not be configured (reported).
  bool Start(AudioMix mix, const PlaybackRange& range);
  // Renders until about 200 ms are in the ring; false when superseded meanwhile.
  bool Prefill();
  // Stops rendering: parks the decoders, drops the ring and the buffers.
  void Reset();

  bool RenderBlock();
  bool RestartLoop();
  bool RangeExhausted() const;
  int64_t OutputFramesRemaining() const;
  // What the device must play from the start position to the end of the range.
  int64_t TotalOutputFrames() const;
  float FadeGain(int64_t framesToEnd);

  void ClosePool();
  // Closes every decoder reading one of these files (UTF-8 paths).
  void ReleasePaths(const std::vector<std::string>& paths);

  bool IsCurrent() const;
  crl::audio::AudioRingBuffer* Ring() const { return ring_.get(); }
  int32_t SampleRate() const { return rate_; }
  int32_t Channels() const { return channels_; }
  double Speed() const { return speed_; }
  bool Loops() const { return loop_; }
  int64_t Position() const { return position_; }
  int64_t StartPosition() const { return start_position_; }
  int64_t RangeStart() const { return range_start_; }
  int64_t RangeEnd() const { return range_end_; }
  uint64_t RenderingGeneration() const { return rendering_generation_; }
  const std::vector<std::unique_ptr<PlaybackDecoderState>>& ActiveStates() const { return active_; }
  const std::vector<std::unique_ptr<PlaybackDecoderState>>& PooledStates() const { return pool_; }

 private:
  void CreateState(const AudioMixSource& source);
  bool EnsureDecoderOpen(PlaybackDecoderState& state);
  void ParkStates();
  std::function<bool()> CancelCheck(const std::shared_ptr<std::atomic<uint64_t>>& owner) const;
  bool Stopped(const PlaybackDecoderState& state) const;
  void Report(std::string message);

  bool RenderSourceRange(PlaybackDecoderState& state, int64_t first, int64_t end);
  bool RenderVarispeedBlock();
  // One source's part of a varispeed block; `stop` when the block must end at once.
  void RenderVarispeedSource(PlaybackDecoderState& state, int64_t m, int64_t step, bool backwards,
                             bool& stop);
  void MixSource(PlaybackDecoderState& state, const float* source, float* destination,
                 int64_t frames, int64_t timelineFrame, int64_t step, int64_t fromTick,
                 int64_t toTick);
  bool ConfigureSlowMotion();
  float ScrubGain(int64_t frame) const;
  bool WriteStretched(uint64_t frames);
  void ApplyStretchedFades(uint64_t frames);
  int64_t RemainingSourceFrames() const;
  bool WholeSpeedStep(int64_t& step) const;

  Services services_;
  media::SourceBytesProvider* resident_ = nullptr;
  int32_t rate_ = 48000;
  int32_t channels_ = 2;
  int64_t duration_ = 0;
  std::vector<AudioMixSource> sources_;
  std::vector<project::Transition> transitions_;
  std::vector<std::unique_ptr<PlaybackDecoderState>> active_;
  std::vector<std::unique_ptr<PlaybackDecoderState>> pool_;
  std::unique_ptr<crl::audio::AudioRingBuffer> ring_;
  std::vector<float> mix_block_;
  std::vector<float> decode_;
  std::vector<float> accumulation_;
  std::vector<float> stretch_output_;
  std::vector<double> positions_;
  std::vector<float> read_scratch_;
  PitchPreservingStretcher stretcher_;
  LiveClipOverride live_;
  int64_t position_ = 0;
  int64_t range_start_ = 0;
  int64_t range_end_ = 0;
  int64_t start_position_ = 0;
  bool scrub_ = false;
  bool loop_ = false;
  bool needs_varispeed_ = false;
  double speed_ = 1.0;
  int64_t fade_length_ = 0;
  int64_t fade_in_ = 0;
  int32_t stretch_retries_ = 0;
  bool stretch_failed_ = false;
  uint64_t rendering_generation_ = 0;
};

}  // namespace rhv::engine
