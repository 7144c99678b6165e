#pragma once

#include <cstdint>
#include <string>

#include "engine/plans/program_frame_plan.h"
#include "project/clips/clip.h"
#include "project/clips/media_item.h"

// What a layer shows in place of media, a font, a graphic or a sequence it cannot show.
namespace rhv::engine {

// The sentences of each slate; every heading is upper case.
inline constexpr char16_t kOfflineHeading[] = u"MEDIA OFFLINE";
inline constexpr char16_t kOfflineHint[] = u"Double-click it in the Project panel to Link Media...";
inline constexpr char16_t kMissingHeading[] = u"MEDIA MISSING";
inline constexpr char16_t kMissingHint[] =
    u"Restore the project media reference or replace this clip.";
inline constexpr char16_t kMissingFontHint[] = u"Restore the project font or choose a system font.";
inline constexpr char16_t kNoVideoHeading[] = u"NO VIDEO STREAM";
inline constexpr char16_t kNoVideoHint[] = u"Replace this clip with media that contains video.";
inline constexpr char16_t kDecodeErrorHeading[] = u"MEDIA DECODE ERROR";
inline constexpr char16_t kSequenceHeading[] = u"SEQUENCE UNAVAILABLE";
inline constexpr char16_t kSequenceHint[] = u"Restore the nested sequence or replace this clip.";
inline constexpr char16_t kGraphicHeading[] = u"GRAPHIC UNAVAILABLE";
inline constexpr char16_t kGraphicHint[] = u"Replace this Graphic clip from the Graphics Gallery.";
inline constexpr char kGraphicSnapshotMissing[] = "The Graphic definition snapshot is missing.";

// `media` is the unusable item itself (an offline item or font, an item without video); null
// for what is missing altogether.
MediaSlate BuildMediaSlate(MediaSlateKind kind, std::uint64_t sequenceId,
                           const rhv::project::Clip& clip, std::int64_t time,
                           const rhv::project::MediaItem* media, std::u16string heading,
                           std::u16string hint);

// The media's name, else its file name, else the clip's name, else "Unnamed media" or
// "Media <source id>".
std::u16string SlateDisplayName(const rhv::project::Clip& clip,
                                const rhv::project::MediaItem* media);

}  // namespace rhv::engine
