#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "project/clips/media_item.h"

namespace rhv::media {

// The scene colour strip of a video item: its picture sampled at most four times a second (every
// frame for slower material), one average colour per sample, quantised to 16 levels a channel,
// neighbouring samples within 24 levels merged into one run of samples. Nothing on refusal,
// failure or cancellation, with `error` (may be null) saying why; success leaves `error` alone.
// Free of shared state: any thread, several at once.
std::optional<rhv::project::MediaSceneColors> AnalyzeSceneColors(
    const rhv::project::MediaItem& item, const std::atomic<bool>* cancel, std::string* error);

}  // namespace rhv::media
