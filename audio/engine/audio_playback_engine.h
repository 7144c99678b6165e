#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/clip_audio/clip_audio_decoder.h"
#include "audio/devices/audio_device.h"
#include "audio/devices/audio_device_info.h"
#include "audio/engine/playback_renderer.h"
#include "audio/mix/audio_mix.h"
#include "audio/mixing/live_clip_override_table.h"
#include "project/animation/curve.h"
#include "project/model/project.h"

namespace rhv::engine {

// Plays a sequence or a media item through one output device and is the clock the playhead
// follows. Commands only take a short lock and return at once; decoding, mixing and talking to
// the device happen on the engine's own render thread. Failures come back later through
// TakeError, and those of a command that a newer one replaced are dropped.
class AudioPlaybackEngine {
 public:
  struct Options {
    // How media files are opened; the media layer's FFmpeg decoder when empty.
    OpenClipAudioDecoder open;
    // The built-in sounds of transition cues; without it cues are silent.
    GraphicSoundLookup findSound;
    // How long the decoders of the last playback are kept for the next one.
    std::chrono::milliseconds poolIdleTimeout{5000};
  };

  // What one command asks for.
  struct PlayRequest {
    std::string outputDeviceId;
    int32_t sampleRate = 48000;
    int32_t channels = 2;
    int64_t duration = 0;
    std::vector<AudioMixSource> sources;
    std::vector<project::Transition> transitions;
    std::shared_ptr<const project::Project> snapshot;  // set: a sequence, mixed on the thread
    uint64_t sequenceId = 0;
    bool originalMedia = false;
    PlaybackRange range;
    media::SourceBytesProvider* residentMedia = nullptr;  // the engine's store when submitted
  };

  AudioPlaybackEngine(std::unique_ptr<crl::audio::AudioDevice> device, Options options);
  explicit AudioPlaybackEngine(std::unique_ptr<crl::audio::AudioDevice> device);
  // The PulseAudio device that follows the system's default output.
  AudioPlaybackEngine();
  ~AudioPlaybackEngine();
  AudioPlaybackEngine(const AudioPlaybackEngine&) = delete;
  AudioPlaybackEngine& operator=(const AudioPlaybackEngine&) = delete;

  // For requests submitted afterwards; the running output is not touched.
  void SetOutputDeviceId(std::string id);
  // The store of media files held in memory (not owned; may be null) that every decoder opened
  // for a request submitted afterwards reads through. It must outlive those requests.
  void SetMediaResidency(media::SourceBytesProvider* resident);

  void Play(AudioMix mix, int64_t start, double speed);
  void PlayLoop(AudioMix mix, int64_t start, int64_t loopIn, int64_t loopOut, double speed);
  void Audition(AudioMix mix, int64_t start);
  void Scrub(AudioMix mix, int64_t centre, int64_t duration);
  void PlaySequence(std::shared_ptr<const project::Project> snapshot, uint64_t sequenceId,
                    int64_t start, double speed, bool originalMedia);
  void PlaySequenceLoop(std::shared_ptr<const project::Project> snapshot, uint64_t sequenceId,
                        int64_t start, int64_t loopIn, int64_t loopOut, double speed,
                        bool originalMedia);
  void ScrubSequence(std::shared_ptr<const project::Project> snapshot, uint64_t sequenceId,
                     int64_t centre, int64_t duration);
  void Stop();

  // Where playback is, in ticks, from the device's own clock.
  int64_t Position() const;
  bool IsOutputRunning() const;
  // A play command was accepted and its output has neither started nor failed yet.
  bool IsPreparing() const;
  uint64_t UnderrunCount() const;
  // The latest failure of the current command; `deviceStopped` tells a lost device.
  std::optional<std::string> TakeError(bool* deviceStopped = nullptr);
  bool IsIdle() const;
  std::shared_ptr<const crl::audio::AudioDeviceInfo> CurrentOutputDevice() const;

  // Closes every decoder reading this file (UTF-8) so that another program may rewrite it.
  void ReleaseMediaPath(std::string path);
  bool IsMediaPathReleased(const std::string& path) const;

  bool PublishLiveClipOverride(uint64_t clipId, const project::Curve& gain,
                               const project::Curve& pan, int64_t fadeIn, int64_t fadeOut);
  void ClearLiveClipOverrides();
  size_t LiveClipOverrideIds(std::array<uint64_t, LiveClipOverrideTable::kSlots>* ids) const;

 private:
  struct ClockSnapshot {
    int64_t baseTick = 0;
    int32_t sampleRate = 48000;
    int64_t startPosition = 0;
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;
    bool loop = false;
    double speed = 1.0;
    uint64_t framesPlayed = 0;
  };

  void Submit(PlayRequest request);
  void SubmitMix(AudioMix mix, PlaybackRange range);
  void SubmitSequence(std::shared_ptr<const project::Project> snapshot, uint64_t sequenceId,
                      bool originalMedia, PlaybackRange range);
  void RenderLoop();
  void StartRequest(PlayRequest request, uint64_t generation);
  void KeepPlaying(uint64_t generation);
  void WaitBriefly(uint64_t generation);
  void ResetOutput();
  void ReportError(std::string message, int32_t kind);
  void PublishDevice(std::shared_ptr<const crl::audio::AudioDeviceInfo> info);

  Options options_;
  std::unique_ptr<crl::audio::AudioDevice> device_;
  LiveClipOverrideTable overrides_;

  // Command state, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<PlayRequest> pending_;
  bool stop_requested_ = false;
  bool quit_ = false;
  std::vector<std::string> release_waiting_;
  std::vector<std::string> release_busy_;
  std::string output_device_id_;
  media::SourceBytesProvider* resident_media_ = nullptr;
  bool busy_ = false;
  std::atomic<uint64_t> generation_{0};
  std::atomic<uint64_t> request_generation_{0};
  std::atomic<uint64_t> starting_generation_{0};

  // Published by the render thread.
  std::atomic<bool> output_active_{false};
  std::atomic<uint64_t> running_generation_{0};
  std::atomic<uint64_t> underruns_{0};
  mutable std::mutex clock_mutex_;  // keeps the snapshot's fields from two starts apart
  ClockSnapshot clock_;
  mutable std::mutex device_info_mutex_;
  std::shared_ptr<const crl::audio::AudioDeviceInfo> device_info_;

  mutable std::mutex error_mutex_;
  std::string error_message_;
  int32_t error_kind_ = 0;
  uint64_t error_generation_ = 0;
  bool error_pending_ = false;

  // Render thread only.
  PlaybackRenderer renderer_;
  int64_t total_output_frames_ = 0;
  std::thread thread_;  // last, so it starts after everything it uses exists
};

}  // namespace rhv::engine
