#include "graphics/masks/mask_row_loop.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace rhv::project {
namespace {

constexpr std::int64_t kSplitPixels = 131072;
constexpr std::int32_t kMostWorkers = 16;

std::atomic<std::int32_t> testHardwareThreads{0};

}  // namespace

std::int32_t MaskHardwareThreads() {
  const std::int32_t forced = testHardwareThreads.load(std::memory_order_relaxed);
  if (forced > 0) return forced;
  return static_cast<std::int32_t>(std::thread::hardware_concurrency());
}

void SetMaskHardwareThreadsForTesting(std::int32_t threads) {
  testHardwareThreads.store(std::max(threads, 0), std::memory_order_relaxed);
}

std::int32_t MaskWorkerCount(std::int64_t workPixels, std::int64_t items) {
  return MaskWorkerCount(workPixels, items, MaskHardwareThreads());
}

std::int32_t MaskWorkerCount(std::int64_t workPixels, std::int64_t items,
                             std::int32_t hardwareThreads) {
  if (workPixels < kSplitPixels || hardwareThreads < 2 || items < 2) return 1;
  const std::int64_t share = std::max<std::int32_t>(1, hardwareThreads / 2);
  return static_cast<std::int32_t>(std::min({items, std::int64_t{kMostWorkers}, share}));
}

crl::platform::ParallelForPool& MaskThreadPool() {
  return crl::platform::ProcessParallelForPool();
}

}  // namespace rhv::project
