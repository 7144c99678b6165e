#include "speech/synthesis/speech_engine.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <thread>

#include "speech/synthesis/model_files.h"

namespace rhv::media {
namespace {

using ort::Slot;

constexpr std::size_t kDroppedTail = 5000;

}  // namespace

TextToSpeechEngine::TextToSpeechEngine(const ort::Api& api) : api_(api) {
  try {
    api_.Check(api_.Get<ort::Status* (*)(int, const char*, ort::Env**)>(Slot::CreateEnv)(
        ort::kLoggingLevelWarning, "RHV Text to Speech", &env_));
    api_.Check(api_.Get<ort::Status* (*)(const ort::Env*, int)>(Slot::SetLanguageProjection)(
        env_, ort::kProjectionCplusplus));
    api_.Check(api_.Get<ort::Status* (*)(ort::SessionOptions**)>(Slot::CreateSessionOptions)(&options_));
    unsigned threads = std::thread::hardware_concurrency();
    threads = threads == 0 ? 4 : std::min(threads, 4u);
    api_.Check(api_.Get<ort::Status* (*)(ort::SessionOptions*, int)>(Slot::SetIntraOpNumThreads)(
        options_, static_cast<int>(threads)));
    api_.Check(api_.Get<ort::Status* (*)(ort::SessionOptions*, int)>(Slot::SetInterOpNumThreads)(options_, 1));
    api_.Check(api_.Get<ort::Status* (*)(ort::SessionOptions*, int)>(Slot::SetSessionExecutionMode)(
        options_, ort::kSequentialExecution));
    api_.Check(api_.Get<ort::Status* (*)(ort::SessionOptions*, int)>(Slot::SetSessionGraphOptimizationLevel)(
        options_, ort::kEnableAllOptimizations));
    const std::filesystem::path folder = ResolveSpeechModelFolder();
    if (folder.empty()) {
      throw std::runtime_error(
          "Text to Speech is unavailable because the bundled KittenTTS model files are missing. "
          "Reinstall the application to restore them.");
    }
    if (!voices_.Load(folder / kVoiceTableFile)) {
      throw std::runtime_error(
          "Text to Speech is unavailable because the bundled voice table could not be read. "
          "Reinstall the application to restore it.");
    }
    const std::string model = (folder / kSpeechModelFile).string();
    api_.Check(api_.Get<ort::Status* (*)(const ort::Env*, const char*, const ort::SessionOptions*, ort::Session**)>(
        Slot::CreateSession)(env_, model.c_str(), options_, &session_));
    std::size_t outputs = 0;
    api_.Check(api_.Get<ort::Status* (*)(const ort::Session*, std::size_t*)>(Slot::SessionGetOutputCount)(
        session_, &outputs));
    if (outputs > 0) {
      ort::Allocator* allocator = nullptr;
      api_.Check(api_.Get<ort::Status* (*)(ort::Allocator**)>(Slot::GetAllocatorWithDefaultOptions)(&allocator));
      char* name = nullptr;
      api_.Check(api_.Get<ort::Status* (*)(const ort::Session*, std::size_t, ort::Allocator*, char**)>(
          Slot::SessionGetOutputName)(session_, 0, allocator, &name));
      if (name != nullptr) {
        outputName_ = name;
        api_.Check(api_.Get<ort::Status* (*)(ort::Allocator*, void*)>(Slot::AllocatorFree)(allocator, name));
      }
    }
  } catch (...) {
    ReleaseHandles();
    throw;
  }
}

TextToSpeechEngine::~TextToSpeechEngine() {
  ReleaseHandles();
}

void TextToSpeechEngine::ReleaseHandles() {
  if (session_ != nullptr) api_.Get<void (*)(ort::Session*)>(Slot::ReleaseSession)(session_);
  if (options_ != nullptr) api_.Get<void (*)(ort::SessionOptions*)>(Slot::ReleaseSessionOptions)(options_);
  if (env_ != nullptr) api_.Get<void (*)(ort::Env*)>(Slot::ReleaseEnv)(env_);
  session_ = nullptr;
  options_ = nullptr;
  env_ = nullptr;
}

std::vector<float> TextToSpeechEngine::RunModel(std::uint32_t voice, const std::vector<std::int64_t>& ids,
                                                float speed, std::size_t textLength) {
  if (voice >= voices_.voices.size() || voices_.voices[voice].empty() || voices_.rows == 0) return {};
  if (ids.empty()) return {};
  const std::size_t row = std::min<std::size_t>(textLength, voices_.rows - 1);
  std::vector<float> style(voices_.voices[voice].begin() + static_cast<std::ptrdiff_t>(row * voices_.width),
                           voices_.voices[voice].begin() + static_cast<std::ptrdiff_t>((row + 1) * voices_.width));
  std::vector<std::int64_t> tokens = ids;
  float speedValue = speed;

  ort::MemoryInfo* memory = nullptr;
  api_.Check(api_.Get<ort::Status* (*)(int, int, ort::MemoryInfo**)>(Slot::CreateCpuMemoryInfo)(
      ort::kArenaAllocator, ort::kMemTypeDefault, &memory));
  const auto createTensor =
      api_.Get<ort::Status* (*)(const ort::MemoryInfo*, void*, std::size_t, const std::int64_t*, std::size_t, int,
                                ort::Value**)>(Slot::CreateTensorWithDataAsOrtValue);
  const auto releaseValue = api_.Get<void (*)(ort::Value*)>(Slot::ReleaseValue);
  std::array<ort::Value*, 3> inputs{};
  std::vector<float> samples;
  const auto releaseInputs = [&] {
    for (ort::Value* input : inputs) {
      if (input != nullptr) releaseValue(input);
    }
    api_.Get<void (*)(ort::MemoryInfo*)>(Slot::ReleaseMemoryInfo)(memory);
  };
  try {
    const std::array<std::int64_t, 2> idShape{1, static_cast<std::int64_t>(tokens.size())};
    const std::array<std::int64_t, 2> styleShape{1, static_cast<std::int64_t>(style.size())};
    const std::array<std::int64_t, 1> speedShape{1};
    api_.Check(createTensor(memory, tokens.data(), tokens.size() * sizeof(std::int64_t), idShape.data(), 2,
                            ort::kElementInt64, &inputs[0]));
    api_.Check(createTensor(memory, style.data(), style.size() * sizeof(float), styleShape.data(), 2,
                            ort::kElementFloat, &inputs[1]));
    api_.Check(createTensor(memory, &speedValue, sizeof(float), speedShape.data(), 1, ort::kElementFloat,
                            &inputs[2]));
    const std::array<const char*, 3> inputNames{"input_ids", "style", "speed"};
    std::lock_guard guard(runLock_);
    const char* outputName = outputName_.c_str();
    ort::Value* output = nullptr;
    api_.Check(api_.Get<ort::Status* (*)(ort::Session*, const void*, const char* const*, const ort::Value* const*,
                                        std::size_t, const char* const*, std::size_t, ort::Value**)>(Slot::Run)(
        session_, nullptr, inputNames.data(), inputs.data(), inputs.size(), &outputName, 1, &output));
    ort::TensorTypeAndShapeInfo* info = nullptr;
    const auto releaseOutput = [&] {
      if (info != nullptr) api_.Get<void (*)(ort::TensorTypeAndShapeInfo*)>(Slot::ReleaseTensorTypeAndShapeInfo)(info);
      if (output != nullptr) releaseValue(output);
    };
    try {
      api_.Check(api_.Get<ort::Status* (*)(const ort::Value*, ort::TensorTypeAndShapeInfo**)>(
          Slot::GetTensorTypeAndShape)(output, &info));
      int type = 0;
      api_.Check(api_.Get<ort::Status* (*)(const ort::TensorTypeAndShapeInfo*, int*)>(Slot::GetTensorElementType)(
          info, &type));
      if (type == ort::kElementFloat) {
        std::size_t count = 0;
        api_.Check(api_.Get<ort::Status* (*)(const ort::TensorTypeAndShapeInfo*, std::size_t*)>(
            Slot::GetTensorShapeElementCount)(info, &count));
        void* data = nullptr;
        api_.Check(api_.Get<ort::Status* (*)(ort::Value*, void**)>(Slot::GetTensorMutableData)(output, &data));
        const std::size_t kept = count > kDroppedTail ? count - kDroppedTail : count;
        const float* floats = static_cast<const float*>(data);
        if (floats != nullptr) samples.assign(floats, floats + kept);
      }
    } catch (...) {
      releaseOutput();
      throw;
    }
    releaseOutput();
  } catch (...) {
    releaseInputs();
    throw;
  }
  releaseInputs();
  return samples;
}

TextToSpeechEngine& SharedTextToSpeechEngine(const ort::Api& api) {
  // Built once and kept; a failed construction leaves it unbuilt, so the next call tries again.
  static TextToSpeechEngine engine(api);
  return engine;
}

}  // namespace rhv::media
