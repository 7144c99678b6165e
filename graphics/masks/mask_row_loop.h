#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/threads/parallel_for_pool.h"

namespace rhv::project {

// Cancels a mask raster when it returns true; called from every thread of a row loop, possibly
// at once. Empty: never cancelled.
using MaskCancel = std::function<bool()>;

// The hardware thread count the mask code plans for: the machine's, unless a test set another.
std::int32_t MaskHardwareThreads();
// Plans with this many hardware threads instead (0 returns to the machine's count), for tests of
// how work is split.
void SetMaskHardwareThreadsForTesting(std::int32_t threads);

// How many workers a loop over `items` rows or blocks of about `workPixels` pixels uses: 1 below
// 131072 pixels, on a machine of fewer than 2 hardware threads or for fewer than 2 items,
// otherwise the smallest of the item count, 16 and half the hardware threads (at least 1).
std::int32_t MaskWorkerCount(std::int64_t workPixels, std::int64_t items);
std::int32_t MaskWorkerCount(std::int64_t workPixels, std::int64_t items,
                             std::int32_t hardwareThreads);

// The process-wide pool every mask raster shares: the process's parallel-for pool, whose
// participants follow the same share of the machine.
crl::platform::ParallelForPool& MaskThreadPool();

// Calls row(y) once for every y in [first, end), in increasing order within each share, on the
// mask pool when MaskWorkerCount says the work is worth splitting, else on the calling thread.
// The cancel callback is polled before every row; once it says so, no further row starts
// (rows already running finish) and the loop answers false. True when every row ran.
template <typename RowFunction>
bool ForRows(std::int32_t first, std::int32_t end, std::int64_t workPixels,
             const MaskCancel& cancel, RowFunction&& row) {
  if (first >= end) return true;
  if (cancel && cancel()) return false;
  std::atomic<bool> stop{false};
  const auto runRange = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t y = from; y < to; ++y) {
      if (stop.load(std::memory_order_relaxed)) return;
      if (cancel && cancel()) {
        stop.store(true, std::memory_order_relaxed);
        return;
      }
      row(y);
    }
  };
  const std::int64_t count = static_cast<std::int64_t>(end) - first;
  if (MaskWorkerCount(workPixels, count) > 1) {
    MaskThreadPool().ParallelFor(static_cast<std::uint32_t>(count), 1,
                                 [&](std::uint32_t begin, std::uint32_t finish) {
                                   runRange(first + static_cast<std::int32_t>(begin),
                                            first + static_cast<std::int32_t>(finish));
                                 });
  } else {
    runRange(first, end);
  }
  return !stop.load(std::memory_order_relaxed);
}

}  // namespace rhv::project
