#pragma once

#include <string>

#include "platform/json/json.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"

namespace rhv::app {

// What a support reader needs to know about the media of the open project, without the media
// themselves: the project's name and path, and for every media item its identity, file, kind, a
// one-line format summary and its technical numbers. Written as "media.json" into crash archives
// and diagnostics packages.
//
//   {"media": [{"audioStreams", "channels", "codec", "durationSeconds", "durationTicks",
//               "file", "fileSize", "format", "frameRate", "height", "id", "kind", "name",
//               "path", "pixelFormat", "sampleRate", "videoStreams", "width"}, ...],
//    "project": {"mediaCount", "name", "path"}}
crl::platform::Json BuildMediaListing(const project::Project& project);

// "video h264 1920x1080 29.97 fps yuv420p 8-bit, audio 48000 Hz 2 ch", "audio 48000 Hz 2 ch",
// "image png 640x480", "font Inter Inter Bold", or "unknown".
std::u16string MediaFormatSummary(const project::MediaItem& item);

}  // namespace rhv::app
