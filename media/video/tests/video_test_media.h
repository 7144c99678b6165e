#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// One picture of a 25 frames-a-second fixture, in ticks.
inline constexpr std::int64_t kFrame25 = 10160640000;

// The probed media item of a fixture, as a decoder is opened from.

inline project::MediaItem Item(const char* fixture) {
  const MediaProbeResult probe = ProbeMedia(crl::platform::WidenText(testing::Fixture(fixture).string()));
  EXPECT_EQ(probe.error, "") << fixture;
  return probe.item;
}

}  // namespace rhv::media
