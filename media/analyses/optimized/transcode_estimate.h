#pragma once

#include <cstdint>

#include "project/clips/media_item.h"

namespace rhv::media {

// A transcode's cost in 1920 × 1080 frame equivalents, at least 1: the output's pixels per
// frame times the frames it makes. The interpreted rate wins over the probed one; a media item
// without a usable rate counts 30 frames a second, one without a duration one second.
double EstimateTranscodeWork(const rhv::project::MediaItem& item, std::int32_t outputWidth,
                             std::int32_t outputHeight);

// The progress of a batch of weighted jobs in 0..1: what is finished plus the running job's share
// of its own weight, over everything finished and remaining.
float BlendQueueProgress(double finishedWeight, double remainingWeight, double runningWeight,
                         double runningFraction);

}  // namespace rhv::media
