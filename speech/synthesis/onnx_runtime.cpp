#include "speech/synthesis/onnx_runtime.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "platform/identity/app_folders.h"

namespace rhv::media::ort {
namespace {

// The first members of the runtime's OrtApiBase.
struct ApiBase {
  const void* const* (*GetApi)(std::uint32_t version);
  const char* (*GetVersionString)();
};

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

Api LoadLibraryApi() {
  const std::vector<std::filesystem::path> candidates = OnnxRuntimeCandidates();
  std::filesystem::path chosen;
  for (const std::filesystem::path& candidate : candidates) {
    if (IsRegularFile(candidate)) {
      chosen = candidate;
      break;
    }
  }
  if (chosen.empty()) {
    std::string message = std::string("Text to Speech is unavailable because the bundled ONNX Runtime ") +
                          kRuntimeVersion + " library is missing";
    if (!candidates.empty()) message += " (" + candidates.front().string() + ")";
    throw std::runtime_error(message + ". Reinstall the application to restore it.");
  }
  // Never closed: sessions and the API table live until the process ends.
  void* library = ::dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* entry = library != nullptr ? ::dlsym(library, "OrtGetApiBase") : nullptr;
  if (entry == nullptr) {
    const char* reason = ::dlerror();
    throw std::runtime_error(
        "Text to Speech is unavailable because the bundled ONNX Runtime library could not be loaded (" +
        chosen.string() + ": " + (reason != nullptr ? reason : "unknown error") +
        "). Reinstall the application to restore it.");
  }
  const auto getApiBase = reinterpret_cast<const ApiBase* (*)()>(entry);
  const ApiBase* base = getApiBase();
  const void* const* table = base != nullptr ? base->GetApi(kApiVersion) : nullptr;
  if (table == nullptr) {
    throw std::runtime_error("Text to Speech is unavailable because the ONNX Runtime library at " +
                             chosen.string() + " does not provide API version " +
                             std::to_string(kApiVersion) + ".");
  }
  return Api(table);
}

}  // namespace

void Api::Check(Status* status) const {
  if (status == nullptr) return;
  const char* text = Get<const char* (*)(const Status*)>(Slot::GetErrorMessage)(status);
  std::string message = text != nullptr ? text : "ONNX Runtime failed.";
  Get<void (*)(Status*)>(Slot::ReleaseStatus)(status);
  throw std::runtime_error(message);
}

std::vector<std::filesystem::path> OnnxRuntimeCandidates() {
  std::vector<std::filesystem::path> candidates;
  if (const char* named = std::getenv("RHV_ONNX_RUNTIME"); named != nullptr && *named != '\0')
    candidates.emplace_back(named);
  if (const auto folders = crl::platform::AppDataFolders())
    candidates.push_back(folders->programDir / "onnxruntime-v1.29.0" / "libonnxruntime.so.1");
  return candidates;
}

const Api& LoadOnnxRuntime() {
  static std::mutex gate;
  static std::unique_ptr<Api> loaded;
  std::lock_guard guard(gate);
  if (!loaded) loaded = std::make_unique<Api>(LoadLibraryApi());
  return *loaded;
}

}  // namespace rhv::media::ort
