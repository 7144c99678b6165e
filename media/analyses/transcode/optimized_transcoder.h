#pragma once

#include <atomic>
#include <string>

#include "gpu/governor/media_work_governor.h"
#include "media/analyses/optimized/optimized_media_plan.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// The outcome of producing one optimized media file.
struct OptimizedMediaResult {
  bool ok = false;
  bool canceled = false;
  std::u16string path;
  std::u16string encoder;  // the encoder that wrote the file; for a reused file, the plan's profile
  bool written = false;
  bool gpuDecoded = false;
  bool gpuScaled = false;
  bool hardwareEncoded = false;
  bool resident = false;  // set by the queue after validation
  std::string error;      // one complete sentence; empty on success
};

// Writes the plan's all-intra Matroska file: the source decoded in software, every frame scaled
// to the plan's size, encoded with ProRes (Proxy, 4:2:2 10-bit), the audio copied when Matroska
// holds its codec. The file appears only whole, through the atomic writer; a failure or a cancel
// leaves any older file at the path untouched. Before every packet the transcode waits for its
// turn at `governor` (may be null) and checks `cancel` (may be null); `progress` (may be null)
// only ever rises and stays at or below 0.99.
OptimizedMediaResult TranscodeOptimizedMedia(const rhv::project::MediaItem& item,
                                             const OptimizedMediaPlan& plan,
                                             const std::atomic<bool>* cancel,
                                             std::atomic<float>* progress,
                                             const MediaWorkGovernor* governor);

}  // namespace rhv::media
