#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_decoder.h"
#include "audio/effects/audio_effects.h"
#include "audio/mix/audio_mix.h"
#include "audio/stretch/pitch_preserving_stretcher.h"
#include "project/clips/clip.h"
#include "project/clips/media_item.h"
#include "project/records/transition.h"

namespace rhv::media {
class SourceBytesProvider;
}

namespace rhv::exporting {

// The audio frames an export of the ticks [start, end) delivers at a rate: samples(end) −
// samples(start). Rounding the range's length instead can miss the mixer's count by one frame
// when the range starts between two samples, and the export then ends short of its audio.
std::int64_t ExportAudioFrameCount(std::int64_t startTick, std::int64_t endTick,
                                   std::int32_t sampleRate);

// One clip of the mix with everything the mixer keeps for it between blocks.
struct ExportAudioMixerClipSource {
  project::MediaItem mediaItem;
  project::Clip clip;
  // Set when the clip is heard through a nested sequence (see AudioMixSource).
  std::uint64_t containerId = 0;
  project::Curve containerBaseGain;
  std::int64_t containerTimeOffset = 0;
  // The clip widened into its handles so that it keeps sounding through its crossfades; only
  // where the frames come from follows it, gain and effects stay the clip's own.
  project::Clip effectiveClip;
  std::unique_ptr<engine::ClipAudioDecoder> decoder;
  engine::AudioEffectStates effects;
  engine::ClipStretchReader stretcher;
  std::vector<float> preroll;
  std::int64_t nextPosition = -1;  // timeline sample after the last one read; -1: none yet
  bool opened = false;
  bool failed = false;
};

// The pull source of an export's mixed sound: interleaved float frames of the export range at
// the export's rate and channel count, exactly the next frames on every call, never ahead of
// its caller. A clip that cannot be read goes silent and leaves its message in LastError; the
// mixer itself keeps delivering, and its callers end the audio on the first message. It
// belongs to one export job and one thread.
class ExportAudioMixer {
 public:
  // Decoders are opened through `open`; by default the media layer's FFmpeg decoder.
  ExportAudioMixer();
  explicit ExportAudioMixer(engine::OpenClipAudioDecoder open);
  ~ExportAudioMixer();
  ExportAudioMixer(const ExportAudioMixer&) = delete;
  ExportAudioMixer& operator=(const ExportAudioMixer&) = delete;

  // Takes the mix over for the ticks [rangeStart, rangeEnd): an end at or before the start
  // means to the end of the sequence. False with LastError set when nothing is left to mix.
  // `cache` is handed to every decoder (may be null).
  bool Prepare(engine::AudioMix mix, media::SourceBytesProvider* cache, std::int64_t rangeStart,
               std::int64_t rangeEnd);

  // Up to `frames` frames; fewer only at the end of the range; 0 for a null buffer, no frames
  // asked or an exhausted range.
  std::uint64_t Read(float* destination, std::uint64_t frames);

  std::int32_t SampleRate() const { return rate_; }
  std::int32_t ChannelCount() const { return channels_; }
  const std::string& LastError() const { return error_; }
  // The frames of the whole prepared range and those not yet read.
  std::int64_t TotalFrames() const { return end_ - begin_; }
  std::int64_t RemainingFrames() const { return end_ - position_; }

 private:
  std::int64_t Samples(std::int64_t ticks) const;
  std::int64_t Ticks(std::int64_t samples) const;
  void Fail(ExportAudioMixerClipSource& source, const std::string& message);
  bool EnsureOpen(ExportAudioMixerClipSource& source);
  void MixClip(ExportAudioMixerClipSource& source, float* destination, std::int64_t frames);
  // Effects, then gain, pan, fades and crossfades over the block offsets [a, b] into the output.
  void ProcessAndMix(ExportAudioMixerClipSource& source, float* destination, std::int64_t a,
                     std::int64_t b, std::int64_t h, std::int64_t g);

  engine::OpenClipAudioDecoder open_;
  std::int32_t rate_ = 48000;
  std::int32_t channels_ = 2;
  std::int64_t duration_ = 0;
  std::vector<project::Transition> crossfades_;
  media::SourceBytesProvider* cache_ = nullptr;
  std::vector<std::unique_ptr<ExportAudioMixerClipSource>> sources_;
  std::vector<float> decode_scratch_;
  std::vector<float> clip_block_;
  std::vector<double> varispeed_work_;
  std::int64_t begin_ = 0;
  std::int64_t position_ = 0;
  std::int64_t end_ = 0;
  std::string error_;
};

// The pull callback that the frame loop and loudness normalisation read the mix through:
// frames delivered, 0 as soon as a clip has failed, so the first failure ends the sound.
std::function<std::int64_t(float* frames, std::int64_t count)> ExportAudioPull(
    ExportAudioMixer& mixer);

}  // namespace rhv::exporting
