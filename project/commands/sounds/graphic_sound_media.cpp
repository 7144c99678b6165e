#include "project/commands/sounds/graphic_sound_media.h"

#include <optional>

#include "platform/time/rational.h"
#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"

namespace rhv::project::commands {
namespace {

std::int64_t SamplesToTicks(std::int64_t samples, std::int32_t rate) {
  return crl::MulDiv128(samples, crl::kTicksPerSecond, rate);
}

}  // namespace

std::uint64_t EnsureGraphicSoundMedia(Project& project, const GraphicSound& sound) {
  if (sound.sampleRate <= 0 || sound.lengthSamples <= 0 || sound.path.empty()) return 0;
  if (const MediaItem* existing = project.FindMediaByPath(sound.path); existing != nullptr) {
    return existing->audioStreams > 0 ? existing->id : 0;
  }
  MediaItem item;
  item.path = sound.path;
  item.name = sound.name;
  item.bundledSoundId = sound.id;
  item.duration = SamplesToTicks(sound.lengthSamples, sound.sampleRate);
  item.audioStreams = 1;
  item.sampleRate = sound.sampleRate;
  item.channelCount = sound.channels > 0 ? sound.channels : 2;
  return project.AddMedia(std::move(item), 0).id;
}

bool MakeGraphicSoundClip(Project& project, const GraphicSound& sound, std::int64_t anchor,
                          Clip& clip) {
  if (sound.sampleRate <= 0) return false;
  const std::uint64_t mediaId = EnsureGraphicSoundMedia(project, sound);
  if (mediaId == 0) return false;
  const std::int64_t length = SamplesToTicks(sound.lengthSamples, sound.sampleRate);
  const std::int64_t alignment = SamplesToTicks(sound.alignmentSamples, sound.sampleRate);
  const std::optional<std::int64_t> start = CheckedSub(anchor, alignment);
  if (length <= 0 || !start) return false;
  const std::int64_t cut = *start < 0 ? -*start : 0;
  if (cut >= length) return false;
  clip.kind = ClipKind::Audio;
  clip.sourceId = mediaId;
  clip.name = sound.name;
  clip.timelineStart = *start + cut;
  clip.sourceIn = cut;
  clip.sourceOut = length;
  clip.timelineDuration = length - cut;
  return true;
}

}  // namespace rhv::project::commands
