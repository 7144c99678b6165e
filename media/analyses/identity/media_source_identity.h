#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "project/clips/media_item.h"

namespace rhv::media {

// What a media cache entry was made from: the source path and the five identity words recorded in
// the media item. A changed file changes a word, so its cache names and results change with it.
// Ordered by path (unit by unit), then by the words in the order below.
struct MediaSourceIdentity {
  std::u16string path;
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t sourceWriteStamp = 0;
  std::uint64_t sourceChangeStamp = 0;

  friend bool operator==(const MediaSourceIdentity&, const MediaSourceIdentity&) = default;
  friend std::strong_ordering operator<=>(const MediaSourceIdentity&,
                                          const MediaSourceIdentity&) = default;
};

// The stamps are kept as their bit patterns, so a negative stamp still names one file.
MediaSourceIdentity MediaSourceIdentityOf(const rhv::project::MediaItem& item);

}  // namespace rhv::media
