#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "speech/synthesis/onnx_runtime.h"
#include "speech/synthesis/pronunciation.h"

namespace rhv::media {

// The speech model's inference session with its voice table; one per process, built on first
// use after the runtime is loaded. Construction throws std::runtime_error with a user's sentence
// or the runtime's message; a failed construction is tried again by the next synthesis.
class TextToSpeechEngine {
 public:
  explicit TextToSpeechEngine(const ort::Api& api);
  ~TextToSpeechEngine();
  TextToSpeechEngine(const TextToSpeechEngine&) = delete;
  TextToSpeechEngine& operator=(const TextToSpeechEngine&) = delete;

  // The model's waveform for the token ids in the voice (its last 5000 samples dropped); empty for
  // an unknown voice, no ids or an output that is not float. Runs are serialised. Throws the
  // runtime's error.
  std::vector<float> RunModel(std::uint32_t voice, const std::vector<std::int64_t>& ids, float speed,
                              std::size_t textLength);

 private:
  void ReleaseHandles();

  const ort::Api& api_;
  ort::Env* env_ = nullptr;
  ort::SessionOptions* options_ = nullptr;
  ort::Session* session_ = nullptr;
  SpeechVoiceTable voices_;
  std::string outputName_ = "audio";
  std::mutex runLock_;
};

// The process's engine, built on first use.
TextToSpeechEngine& SharedTextToSpeechEngine(const ort::Api& api);

}  // namespace rhv::media
