#include "media/residency/residency_plan.h"

#include <algorithm>

namespace rhv::media {

MediaResidencyPlan PlanMediaResidency(const MediaResidencyRequest& request,
                                      MediaResidencyReport* report) {
  const bool unified = request.unifiedMemory;
  const std::uint64_t asked = unified ? request.ram : request.ram + request.decoderPool;
  MediaResidencyPlan plan{request.ram, request.gpuFrames, request.decoderPool, unified};
  const std::uint64_t installed = request.installedMemory;
  bool usable = true;
  bool reduced = false;
  std::uint64_t allowed = asked;
  if (installed != 0) {
    allowed = installed / 2;
    usable = allowed >= 0x30000000ULL;
    if (usable && asked > allowed) {
      reduced = true;
      if (unified) {
        plan.ram = allowed;
        plan.decoderPool = std::min(plan.decoderPool, allowed);
      } else {
        // The requested RAM scaled by allowed / asked, in KiB steps so nothing overflows.
        plan.ram = plan.ram / ((asked >> 10) + 1) * ((installed >> 11) + 1);
        plan.decoderPool = plan.ram < allowed ? allowed - plan.ram : 0;
      }
    }
  }
  if (report != nullptr) *report = {usable, reduced, installed, allowed, asked};
  if (request.gpuFrames == 0) {
    plan.gpuFrames = request.videoMemory > 3 ? request.videoMemory / 4 * 3 : 0x200000000ULL;
    if (unified && plan.ram / 4 * 3 > 0) plan.gpuFrames = std::min(plan.gpuFrames, plan.ram / 4 * 3);
  }
  const auto capByVideoMemory = [&] {
    if (request.videoMemory != 0) {
      plan.gpuFrames = std::min(plan.gpuFrames, request.videoMemory / 10 * 9);
    }
  };
  if (!unified || plan.ram == 0) {
    capByVideoMemory();
    plan.decoderPool = std::min(plan.decoderPool, plan.gpuFrames);
    if (unified) plan.ram = 0;
  } else {
    plan.gpuFrames = std::min(plan.gpuFrames, plan.ram);
    capByVideoMemory();
    plan.decoderPool = std::min(plan.decoderPool, plan.gpuFrames);
    plan.ram = plan.gpuFrames < plan.ram ? plan.ram - plan.gpuFrames : 0;
  }
  return plan;
}

std::int32_t FramesForBudget(std::uint64_t budget, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 4;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (budget < 16 * pixels) return 4;
  const std::uint64_t frames = budget / (4 * pixels);
  return static_cast<std::int32_t>(std::clamp<std::uint64_t>(frames / 2, 4, 48));
}

std::uint64_t EstimateFrameBytes(std::int32_t width, std::int32_t height, bool fourBytesPerPixel) {
  if (width <= 0 || height <= 0) return 0;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return fourBytesPerPixel ? pixels * 4 : pixels * 3 / 2;
}

}  // namespace rhv::media
