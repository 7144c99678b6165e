#include "engine/plans/media_slates.h"

#include <utility>

#include "platform/text/text_conversion.h"

namespace rhv::engine {

MediaSlate BuildMediaSlate(MediaSlateKind kind, std::uint64_t sequenceId,
                           const rhv::project::Clip& clip, std::int64_t time,
                           const rhv::project::MediaItem* media, std::u16string heading,
                           std::u16string hint) {
  MediaSlate slate;
  slate.kind = kind;
  slate.sequenceId = sequenceId;
  slate.clipId = clip.id;
  slate.mediaId = media != nullptr ? media->id : clip.sourceId;
  slate.time = time;
  slate.clipStart = clip.timelineStart;
  slate.clipEnd = rhv::project::ClipEnd(clip);
  slate.name = SlateDisplayName(clip, media);
  if (media != nullptr) slate.path = media->path;
  slate.heading = std::move(heading);
  slate.hint = std::move(hint);
  return slate;
}

std::u16string SlateDisplayName(const rhv::project::Clip& clip,
                                const rhv::project::MediaItem* media) {
  if (media != nullptr && !media->name.empty()) return media->name;
  if (media != nullptr && !media->path.empty()) {
    // Paths here are POSIX: a backslash is part of a file name.
    const std::size_t slash = media->path.find_last_of(u'/');
    return slash == std::u16string::npos ? media->path : media->path.substr(slash + 1);
  }
  if (!clip.name.empty()) return clip.name;
  if (clip.sourceId == 0) return u"Unnamed media";
  return u"Media " + crl::platform::WidenText(std::to_string(clip.sourceId));
}

}  // namespace rhv::engine
