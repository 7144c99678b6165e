#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/clips/media_item.h"

namespace rhv::media {

// The decoded first picture of a media item that the Cutout effect keys: tightly packed RGBA
// rows, top to bottom. Immutable once built and shared, so a renderer may keep one after the
// queue has dropped it.
struct CutoutStill {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
};

// The largest side a ".cutout" file may declare.
inline constexpr std::uint32_t kCutoutMaxSide = 8192;
inline constexpr std::size_t kCutoutHeaderBytes = 16;

// The still's file in the cache folder, named by the item's identity words and a picture size.
std::u16string CutoutCachePath(const std::u16string& cacheFolder,
                               const rhv::project::MediaItem& item, std::int32_t width,
                               std::int32_t height);

// A ".cutout" file ("RVCT", version 1, width, height, then width × height × 4 pixel bytes, all
// little-endian). Nothing for a file that is missing, not a regular file, damaged, or shorter
// than its header promises; the pixels are allocated only once the file's size shows they are
// there. Bytes after the pixels are ignored.
std::optional<CutoutStill> ReadCutoutFile(const std::filesystem::path& path);

// Publishes the file through a unique temporary beside it, so that two editors writing the same
// still never interleave and a reader sees either the old file or the whole new one. False for a
// still without whole pixels or when the file could not be written.
bool WriteCutoutFile(const std::filesystem::path& path, const CutoutStill& still);

// The default builder: the item's first picture decoded in software. Nothing, with `message`
// (may be null) saying why, when the media cannot be opened or gives no whole BGRA picture;
// nothing and no message when `cancel` was set after opening.
std::optional<CutoutStill> BuildCutoutStill(const rhv::project::MediaItem& item,
                                            const std::atomic<bool>* cancel,
                                            std::string* message);

}  // namespace rhv::media
