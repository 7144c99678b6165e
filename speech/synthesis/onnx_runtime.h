#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// ONNX Runtime, loaded at run time with dlopen and reached through its C API table. No header of
// the runtime ships with the editor: the table's functions are read by their slot, as the C API
// numbers them, which stays stable from one version to the next.
namespace rhv::media::ort {

inline constexpr std::uint32_t kApiVersion = 29;
inline constexpr char kRuntimeVersion[] = "1.29.0";

// Opaque runtime objects.
using Status = void;
using Env = void;
using Session = void;
using SessionOptions = void;
using Value = void;
using MemoryInfo = void;
using TensorTypeAndShapeInfo = void;
using Allocator = void;

// The slots of the API table this program calls.
enum class Slot : std::size_t {
  GetErrorCode = 1,
  GetErrorMessage = 2,
  CreateEnv = 3,
  CreateSession = 7,
  Run = 9,
  CreateSessionOptions = 10,
  SetSessionExecutionMode = 13,
  SetSessionGraphOptimizationLevel = 23,
  SetIntraOpNumThreads = 24,
  SetInterOpNumThreads = 25,
  SessionGetOutputCount = 31,
  SessionGetOutputName = 37,
  CreateTensorWithDataAsOrtValue = 49,
  GetTensorMutableData = 51,
  GetTensorElementType = 60,
  GetTensorShapeElementCount = 64,
  GetTensorTypeAndShape = 65,
  CreateCpuMemoryInfo = 69,
  AllocatorFree = 76,
  GetAllocatorWithDefaultOptions = 78,
  ReleaseEnv = 92,
  ReleaseStatus = 93,
  ReleaseMemoryInfo = 94,
  ReleaseSession = 95,
  ReleaseValue = 96,
  ReleaseTensorTypeAndShapeInfo = 99,
  ReleaseSessionOptions = 100,
  SetLanguageProjection = 145,
};

// Constants of the C API.
inline constexpr int kLoggingLevelWarning = 2;
inline constexpr int kSequentialExecution = 0;
inline constexpr int kEnableAllOptimizations = 99;
inline constexpr int kProjectionCplusplus = 1;
inline constexpr int kArenaAllocator = 1;
inline constexpr int kMemTypeDefault = 0;
inline constexpr int kElementFloat = 1;
inline constexpr int kElementInt64 = 7;

// The loaded API table.
class Api {
 public:
  explicit Api(const void* const* table) : table_(table) {}

  template <typename Function>
  Function Get(Slot slot) const {
    return reinterpret_cast<Function>(const_cast<void*>(table_[static_cast<std::size_t>(slot)]));
  }
  // Throws std::runtime_error with the runtime's message when the status reports a failure; the
  // status is released either way.
  void Check(Status* status) const;

 private:
  const void* const* table_;
};

// RHV_ONNX_RUNTIME (a path to the library itself) when set, then the program folder's
// "onnxruntime-v1.29.0/libonnxruntime.so.1". Nothing from the data folder: a library there would
// be code that nothing installed or checked.
std::vector<std::filesystem::path> OnnxRuntimeCandidates();

// The API table of the first candidate that exists, loaded once per process; a load that fails
// throws std::runtime_error with the user's sentence and is tried again by the next call.
const Api& LoadOnnxRuntime();

}  // namespace rhv::media::ort
