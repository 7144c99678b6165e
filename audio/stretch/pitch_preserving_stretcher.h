#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_decoder.h"
#include "project/clips/clip.h"

namespace rhv::engine {

// "message: FFmpeg's own text of the error".
std::string FormatFfmpegError(const char* message, int ffmpegError);

// The atempo factors for a speed: each stage stays within 0.5 to 2; speed 1 has none.
std::vector<double> SplitTempoStages(double speed);

// Interleaved float frames in, the same frames out at another tempo and the same pitch, through
// an FFmpeg filter graph (abuffer, atempo stages, aformat, abuffersink).
class PitchPreservingStretcher {
 public:
  PitchPreservingStretcher();
  ~PitchPreservingStretcher();
  PitchPreservingStretcher(const PitchPreservingStretcher&) = delete;
  PitchPreservingStretcher& operator=(const PitchPreservingStretcher&) = delete;

  bool Configure(int32_t sampleRate, int32_t channels, double speed, std::string& error);
  bool Matches(int32_t sampleRate, int32_t channels, double speed) const;
  bool Submit(const float* frames, uint64_t count, std::string& error);
  bool Finish(std::string& error);
  uint64_t Read(float* destination, uint64_t maxFrames);
  uint64_t AvailableFrames() const;
  bool OutputEnded() const;
  void Reset();

 private:
  struct State;
  bool Drain(std::string& error);
  std::unique_ptr<State> state_;
};

// Clips heard at another speed at their own pitch.
bool UsesPitchPreservingStretch(const project::Clip& clip);

// The per-clip state that renders blocks of a stretched clip: decodes its source range in chunks
// (backwards for a reversed clip), feeds the stretcher and copies its output into the block.
// Calls at adjacent positions continue one stream; any other position rebuilds the graph.
class ClipStretchReader {
 public:
  void Reset();
  bool ReadFrames(ClipAudioDecoder& decoder, int channelMode, const project::Clip& clip,
                  int32_t sampleRate, int32_t channels, int64_t timelineFrame, int64_t frameCount,
                  float* destination, std::vector<float>& scratch, std::string& error);

 private:
  PitchPreservingStretcher stretcher_;
  int64_t next_output_frame_ = -1;
  int64_t source_start_ = 0;
  int64_t source_end_ = 0;
  int64_t cursor_ = 0;
  bool reverse_ = false;
};

}  // namespace rhv::engine
