#include "project/commands/clips/generated_clips.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "catalog/backdrops/backdrop_params.h"
#include "catalog/effect_families/particle_effects.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/commands/clips/media_placements.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;


bool IsUsableVideoTrack(const Track* track) {
  return track != nullptr && (*track)->kind == TrackKind::Video && !(*track)->locked;
}

// The given track, or the active video track for 0, when it is an unlocked video track.
Track* GivenOrActiveVideoTrack(Sequence& sequence, std::uint64_t trackId) {
  Track* track = sequence.MutableTrack(trackId != 0 ? trackId : sequence->activeTracks.video);
  return IsUsableVideoTrack(track) ? track : nullptr;
}

// A clip of the kind starting on the frame that holds the start (0 at the earliest), lasting
// the duration or 5 seconds; nothing when its length comes to nothing at the sequence rate.
std::optional<Clip> GeneratedClip(const Sequence& sequence, ClipKind kind, std::int64_t start,
                                  std::int64_t duration) {
  Clip clip;
  clip.kind = kind;
  clip.sourceIn = 0;
  clip.sourceOut = duration > 0 ? duration : kDefaultClipLength;
  clip.timelineStart = FrameFloor(std::max<std::int64_t>(start, 0), sequence->settings.frameRate);
  clip.UpdateTimelineDuration(sequence->settings.frameRate);
  if (clip.timelineDuration <= 0) return std::nullopt;
  return clip;
}

// Places the clip on the track and reports its id.
EditResult Place(Project& project, Sequence& sequence, std::uint64_t trackId, Clip clip,
                 EditMode mode, const NewClipId& newClipId) {
  std::vector<ClipPlacement> placements{{trackId, std::move(clip), false}};
  if (!PlaceClips(project, sequence, placements, mode, false, false)) return EditResult::Refused;
  if (newClipId) *newClipId = placements[0].clip.id;
  return EditResult::Applied;
}

std::u16string TrackPrefix(bool onNewTrack) {
  return onNewTrack ? u"Add Track and " : u"Add ";
}

std::u16string OrDefault(std::u16string name, std::u16string_view fallback) {
  return name.empty() ? std::u16string(fallback) : name;
}

// Particle presets overlay the system's defaults; none are carried yet, so every number gives
// the defaults and the name "Particle".
std::u16string_view ParticlePresetName(int) {
  return u"Particle";
}

// Runs `body` on the sequence of a whole-project edit.
template <typename Body>
std::unique_ptr<crl::Command<Project>> GeneratedEdit(std::u16string label, std::uint64_t sequenceId,
                                                     Body body) {
  return std::make_unique<command_detail::ProjectEdit>(
      std::move(label),
      [sequenceId, body = std::move(body)](Project& project) {
        Sequence* sequence = project.MutableSequence(sequenceId);
        return sequence == nullptr ? EditResult::Refused : body(project, *sequence);
      },
      true);
}

}  // namespace

Track* ResolveVideoTrack(Project& project, Sequence& sequence, std::uint64_t trackId,
                         bool onNewTrack, std::int32_t position) {
  if (onNewTrack) return AddTrackAt(project, sequence, TrackKind::Video, position);
  return GivenOrActiveVideoTrack(sequence, trackId);
}

Track* FindTrackAbove(Project& project, Sequence& sequence, std::int64_t start,
                      std::int64_t length) {
  std::vector<Track>& tracks = sequence.MutableTracksOfKind(TrackKind::Video);
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (length > 0 && !tracks[i].IsRangeFree(start, length, 0)) last = i;
  }
  if (!last && !tracks.empty()) {
    const auto& clips = *tracks.front()->clips;
    if (std::any_of(clips.begin(), clips.end(),
                    [](const ClipHandle& c) { return c->kind != ClipKind::Title; })) {
      last = 0;
    }
  }
  Track* first = nullptr;
  for (std::size_t i = last ? *last + 1 : 0; i < tracks.size(); ++i) {
    if (tracks[i]->locked) continue;
    if (tracks[i]->id == sequence->activeTracks.video) return &tracks[i];
    if (first == nullptr) first = &tracks[i];
  }
  return first != nullptr ? first : AppendTrack(project, sequence, TrackKind::Video);
}

std::unique_ptr<crl::Command<Project>> AddBlank(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t start, std::int64_t duration,
                                                crl::Color color, std::u16string name,
                                                EditMode mode, NewClipId newClipId,
                                                bool findFreeTrack) {
  if (sequenceId == 0) return nullptr;
  return GeneratedEdit(
      u"Add Blank Clip", sequenceId,
      [trackId, start, duration, color, name = OrDefault(std::move(name), u"Blank"), mode,
       newClipId = std::move(newClipId), findFreeTrack](Project& project, Sequence& sequence) {
        const Track* destination = GivenOrActiveVideoTrack(sequence, trackId);
        if (!findFreeTrack && destination == nullptr) return EditResult::Refused;
        std::optional<Clip> clip = GeneratedClip(sequence, ClipKind::Blank, start, duration);
        if (!clip) return EditResult::Refused;
        clip->id = project.NextId();
        clip->name = name;
        clip->blankColor = color;
        clip->motion.Reset(sequence->settings.width, sequence->settings.height);
        if (findFreeTrack) {
          destination =
              FindTrackAbove(project, sequence, clip->timelineStart, clip->timelineDuration);
        }
        return Place(project, sequence, (*destination)->id, std::move(*clip), mode, newClipId);
      });
}

std::unique_ptr<crl::Command<Project>> AddBackdropClip(std::uint64_t sequenceId,
                                                       std::uint64_t trackId, std::int64_t start,
                                                       std::int64_t duration, EffectType type,
                                                       std::u16string name, EditMode mode,
                                                       NewClipId newClipId, bool onNewTrack,
                                                       std::int32_t newTrackPosition) {
  if (sequenceId == 0 || !IsBackdropEffect(type)) return nullptr;
  return GeneratedEdit(
      TrackPrefix(onNewTrack) + std::u16string(EffectTypeName(type)), sequenceId,
      [trackId, start, duration, type, name = OrDefault(std::move(name), EffectTypeName(type)),
       mode, newClipId = std::move(newClipId), onNewTrack,
       newTrackPosition](Project& project, Sequence& sequence) {
        const Track* destination =
            ResolveVideoTrack(project, sequence, trackId, onNewTrack, newTrackPosition);
        if (destination == nullptr) return EditResult::Refused;
        const std::uint64_t destinationId = (*destination)->id;
        std::optional<Clip> clip = GeneratedClip(sequence, ClipKind::Backdrop, start, duration);
        if (!clip) return EditResult::Refused;
        clip->id = project.NextId();
        clip->name = name;
        // The backdrop catalogue gives the parameters; this edit may be the first to ask.
        RegisterBackdropDefaults();
        clip->backdrop.type = type;
        clip->backdrop.params = MakeEffect(type, 0).params;
        clip->motion.Reset(sequence->settings.width, sequence->settings.height);
        return Place(project, sequence, destinationId, std::move(*clip), mode, newClipId);
      });
}

std::unique_ptr<crl::Command<Project>> AddParticleClip(std::uint64_t sequenceId,
                                                       std::uint64_t trackId, std::int64_t start,
                                                       std::int64_t duration, int preset,
                                                       std::u16string name, EditMode mode,
                                                       NewClipId newClipId, bool onNewTrack,
                                                       std::int32_t newTrackPosition) {
  if (sequenceId == 0) return nullptr;
  const std::u16string_view presetName = ParticlePresetName(std::max(preset, 0));
  return GeneratedEdit(
      TrackPrefix(onNewTrack) + std::u16string(presetName), sequenceId,
      [trackId, start, duration, name = OrDefault(std::move(name), presetName), mode,
       newClipId = std::move(newClipId), onNewTrack,
       newTrackPosition](Project& project, Sequence& sequence) {
        const bool automatic = trackId == 0 && !onNewTrack;
        const Track* destination =
            automatic ? nullptr
                      : ResolveVideoTrack(project, sequence, trackId, onNewTrack, newTrackPosition);
        if (!automatic && destination == nullptr) return EditResult::Refused;
        std::optional<Clip> clip = GeneratedClip(sequence, ClipKind::Particle, start, duration);
        if (!clip) return EditResult::Refused;
        clip->id = project.NextId();
        clip->name = name;
        clip->particle.params = ParticleSystemParams();
        clip->motion.Reset(sequence->settings.width, sequence->settings.height);
        if (!automatic) {
          return Place(project, sequence, (*destination)->id, std::move(*clip), mode, newClipId);
        }
        // Above the picture, in a free stretch: nothing moves, whatever the mode.
        Track* above =
            FindTrackAbove(project, sequence, clip->timelineStart, clip->timelineDuration);
        const std::uint64_t id = clip->id;
        if (above == nullptr || !above->InsertClip(std::move(*clip))) return EditResult::Refused;
        if (newClipId) *newClipId = id;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> AddAdjustment(std::uint64_t sequenceId,
                                                     std::uint64_t trackId, std::int64_t start,
                                                     std::int64_t duration, EditMode mode) {
  if (sequenceId == 0) return nullptr;
  return GeneratedEdit(
      u"Add Adjustment Clip", sequenceId,
      [trackId, start, duration, mode](Project& project, Sequence& sequence) {
        const Track* destination = GivenOrActiveVideoTrack(sequence, trackId);
        if (destination == nullptr) return EditResult::Refused;
        const std::uint64_t destinationId = (*destination)->id;
        std::optional<Clip> clip = GeneratedClip(sequence, ClipKind::Adjustment, start, duration);
        if (!clip) return EditResult::Refused;
        clip->name = u"Adjustment";
        return Place(project, sequence, destinationId, std::move(*clip), mode, nullptr);
      });
}

}  // namespace rhv::project::commands
