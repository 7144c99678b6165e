#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_decoder.h"
#include "audio/clip_audio/clip_audio_reading.h"

namespace rhv::engine::testing {

// Decoded media held in memory: interleaved frames at one rate, read from any tick on.
class MemoryDecoder : public rhv::engine::ClipAudioDecoder {
 public:
  MemoryDecoder(std::vector<float> samples, int channels, int sampleRate)
      : samples_(std::move(samples)), channels_(channels), rate_(sampleRate) {}

  // A ramp: sample c of frame f is f + c ÷ 10, so every value names where it came from.
  static MemoryDecoder Ramp(int64_t frames, int channels, int sampleRate) {
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        samples[static_cast<size_t>(f * channels + c)] = static_cast<float>(f) + 0.1f * c;
      }
    }
    return MemoryDecoder(std::move(samples), channels, sampleRate);
  }

  bool Seek(int64_t sourceTick) override {
    seeks_.push_back(sourceTick);
    if (!seek_error_.empty()) {
      error_ = seek_error_;
      return false;
    }
    position_ = rhv::engine::TicksToFrames(std::max<int64_t>(sourceTick, 0), rate_);
    return true;
  }
  size_t Read(float* destination, size_t frames) override {
    const int64_t total = static_cast<int64_t>(samples_.size()) / channels_;
    const int64_t count = std::clamp<int64_t>(total - position_, 0, static_cast<int64_t>(frames));
    if (count > 0) {
      std::memcpy(destination, samples_.data() + position_ * channels_,
                  static_cast<size_t>(count * channels_) * sizeof(float));
    }
    position_ += count;
    return static_cast<size_t>(count);
  }
  const std::string& LastError() const override { return error_; }

  void FailSeeks(std::string message) { seek_error_ = std::move(message); }
  const std::vector<int64_t>& Seeks() const { return seeks_; }

 private:
  std::vector<float> samples_;
  int channels_;
  int rate_;
  int64_t position_ = 0;
  std::string error_;
  std::string seek_error_;
  std::vector<int64_t> seeks_;
};

}  // namespace rhv::engine::testing
