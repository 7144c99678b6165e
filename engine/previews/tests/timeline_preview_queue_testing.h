#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/previews/timeline_preview_queue.h"

namespace rhv::media::testing {

// Ticks the queue until the condition holds; false once the time is up.
inline bool TickQueueUntil(TimelinePreviewQueue& queue, const std::function<bool()>& done,
                           std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    queue.Tick();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The plan's segment states as digits, in timeline order.
inline std::string QueuePlanStates(const TimelinePreviewQueue& queue) {
  std::string states;
  for (const auto& segment : queue.Plan().segments) {
    states += static_cast<char>('0' + segment.state);
  }
  return states;
}

}  // namespace rhv::media::testing
