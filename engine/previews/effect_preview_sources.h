#pragma once

#include <cstdint>

#include "media/video/video_frame.h"
#include "project/clips/clip.h"

namespace rhv::media {

// Whether the Effects gallery shows a tile for the effect type: only effects that change a
// picture on their own. Sound effects, effects not offered, placement effects, the generators
// (backdrops, particles, music visualization) and Transform, Stabilize and Follow are left out.
bool IsEffectPreviewable(std::int32_t effectType);

// Keys of the picture a gallery previews on, from values the caller picks to identify it; never
// 0. Whether the frame holds a usable picture is part of the key.
std::uint64_t EffectPreviewSourceKey(std::uint64_t first, std::uint64_t second, std::uint64_t third,
                                     const VideoFrame* frame);
std::uint64_t LookPreviewSourceKey(std::uint64_t first, std::uint64_t second, std::uint64_t third,
                                   const VideoFrame* frame, std::uint64_t fourth,
                                   std::uint64_t fifth);

// A one-second clip (id 1) centred on a width × height frame, carrying one default effect of the
// type: what an effect tile is composed from.
rhv::project::Clip MakeEffectPreviewClip(std::int32_t effectType, std::int32_t width,
                                         std::int32_t height);

}  // namespace rhv::media
