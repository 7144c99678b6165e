#pragma once

#include <atomic>

namespace rhv::media {

// Whether the caller asked the build to stop; a build without a flag runs to its end.
inline bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

}  // namespace rhv::media
