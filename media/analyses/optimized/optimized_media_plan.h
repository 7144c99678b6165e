#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "project/clips/media_item.h"

namespace rhv::media {

// What the planner needs of the shared graphics device; the application fills it from the
// adapter information.
struct OptimizedMediaDevice {
  bool hardwareAdapter = false;  // not the software rasteriser
  bool videoDevice = false;
};

// One optimized media file to make: an all-intra copy of a video item at a working resolution.
struct OptimizedMediaPlan {
  bool required = false;  // when false every other field is empty
  std::u16string path;
  std::int32_t width = 0;  // even, at least 2
  std::int32_t height = 0;
  std::u16string profile;  // "hevc_all_intra_gpu" above 8 bits, else "h264_all_intra_gpu"
  std::u16string description;
  // Set by the caller: the file at `path` is replaced even when it is newer than the source.
  bool replaceExisting = false;
};

// The plan of a video item at the working resolution, or a share (1..99 percent) of its own size;
// never enlarged, at least 320 × 180 asked. Still images, vector media, items without timed
// video and an empty folder need no optimized media.
OptimizedMediaPlan PlanOptimizedMedia(const rhv::project::MediaItem& item,
                                      std::int32_t targetWidth, std::int32_t targetHeight,
                                      const OptimizedMediaDevice& device,
                                      const std::u16string& folder, std::int32_t sharePercent);

// The 64-bit identity hash that names an item's optimized media: the path (A to Z folded to
// lower case) and the five identity words.
std::uint64_t OptimizedMediaIdentityHash(const rhv::project::MediaItem& item);

// "<16 hex digits>_v<digits>_<digits>x<digits>_nv12.mkv" or "..._p010.mkv", exactly.
bool IsOptimizedMediaFileName(const std::filesystem::path& path);

enum class OptimizedMediaCheck : std::int32_t {
  UpToDate = 0,
  Refresh = 1,
  Generate = 2,
};

// Whether the item's recorded optimized media still serves the plan. `recordedFileFound`: the
// caller found the recorded file on disk. Times are last-write times, 0 when unknown.
OptimizedMediaCheck CheckOptimizedMedia(const rhv::project::MediaItem& item,
                                        const OptimizedMediaPlan& plan, bool recordedFileFound,
                                        std::int64_t sourceTime, std::int64_t optimizedTime);

// Whether a file already at the plan's path can be adopted without transcoding.
bool CanReuseOptimizedFile(const OptimizedMediaPlan& plan, bool regularFileExists,
                           std::int64_t sourceTime, std::int64_t outputTime);

}  // namespace rhv::media
