#pragma once

#include <cstdint>

namespace rhv::media {

// What the user asks to keep resident, and what the machine has. Sizes in bytes.
struct MediaResidencyRequest {
  std::uint64_t ram = 0;
  std::uint64_t gpuFrames = 0;  // 0 asks for an automatic size
  std::uint64_t decoderPool = 0;
  std::uint64_t videoMemory = 0;      // 0 when unknown
  std::uint64_t installedMemory = 0;  // 0 when unknown
  bool unifiedMemory = false;         // the GPU shares system memory
};

struct MediaResidencyPlan {
  std::uint64_t ram = 0;
  std::uint64_t gpuFrames = 0;
  std::uint64_t decoderPool = 0;
  bool unifiedMemory = false;
};

struct MediaResidencyReport {
  bool usable = false;   // half the installed memory is at least 768 MiB (or unknown)
  bool reduced = false;  // the requests were shrunk to fit
  std::uint64_t installedMemory = 0;
  std::uint64_t allowed = 0;
  std::uint64_t asked = 0;
};

// The budgets actually applied: shrunk to half the installed memory, GPU frames tied to the
// adapter's video memory.
MediaResidencyPlan PlanMediaResidency(const MediaResidencyRequest& request,
                                      MediaResidencyReport* report = nullptr);

// Frames of four bytes per pixel a budget holds, halved, 4 to 48.
std::int32_t FramesForBudget(std::uint64_t budget, std::int32_t width, std::int32_t height);

// Bytes one frame costs: four per pixel, or a two-plane 4:2:0 picture.
std::uint64_t EstimateFrameBytes(std::int32_t width, std::int32_t height, bool fourBytesPerPixel);

}  // namespace rhv::media
