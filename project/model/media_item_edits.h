#pragma once

#include <optional>

#include "project/clips/media_item.h"

namespace rhv::project {

// The older stabilization data of an item (positions at source ticks) as a translation-only
// stabilization record at the data's average frame spacing, with empty samples for the frames
// before the first tick. None when the data is absent, has fewer than two ticks, positions that
// do not match the ticks, or no positive span. The item gives the picture size and the file
// identity; the project edits of media items are members of Project.
std::optional<MediaStabilization> StabilizationFromTrackedPath(
    const MediaItem& item, const std::optional<MediaStabilizeSamples>& samples);

}  // namespace rhv::project
