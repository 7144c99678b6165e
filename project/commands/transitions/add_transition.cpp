#include "project/commands/transitions/add_transition.h"

#include <algorithm>
#include <utility>

#include "catalog/transitions/transition_packages.h"
#include "platform/time/rational.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/sounds/graphic_sound_media.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "project/commands/transitions/transition_placement.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

constexpr TransitionType kConstantPower = 55;
constexpr TransitionType kSmartTransition = 57;

bool IsAudioType(TransitionType type) {
  return type == 55 || type == 56;
}

// The cut and duration every placement works with.
struct Prepared {
  std::int64_t cut = 0;
  std::int64_t duration = 0;
};

Prepared Prepare(const Sequence& sequence, std::int64_t cut, std::int64_t duration) {
  return {FrameFloor(cut, sequence->settings.frameRate),
          duration > 0 ? duration : crl::kTicksPerSecond};
}

bool Addressed(const Track& track, std::uint64_t trackId) {
  return trackId == 0 ? track->targeted : track->id == trackId;
}

bool HasTransitionAt(const Track& track, std::int64_t cut) {
  const auto& transitions = *track->transitions;
  return std::any_of(transitions.begin(), transitions.end(),
                     [cut](const Transition& t) { return t.cutPoint == cut; });
}

void AddOnce(std::vector<std::uint64_t>& ids, const std::vector<std::uint64_t>& more) {
  for (const std::uint64_t id : more) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
}

struct Request {
  std::uint64_t trackId = 0;
  std::int64_t cut = 0;
  TransitionType type = 0;
  std::int64_t duration = 0;
  TransitionAlignment alignment{};
  std::optional<bool> freeze;
  std::optional<double> freezePhase;
  std::string package;
  std::string soundId;
};

// Gives a placed picture transition its sound and freeze settings. False when the sound is not
// carried or cannot have a media item.
bool Complete(Project& project, Transition& transition, const Request& request) {
  if (!request.soundId.empty()) {
    const GraphicSound* sound = FindRegisteredGraphicSound(request.soundId);
    const std::uint64_t mediaId = sound ? EnsureGraphicSoundMedia(project, *sound) : 0;
    if (mediaId == 0) return false;
    transition.soundId = request.soundId;
    transition.soundMediaId = mediaId;
  }
  if (request.freezePhase) transition.freezePhase = *request.freezePhase;
  if (request.freeze) {
    transition.freeze = *request.freeze;
  } else if (request.freezePhase) {
    transition.freeze = true;
  }
  return true;
}

EditResult Place(Project& project, Sequence& sequence, const Request& request) {
  if (!PlanTransition(project, sequence, request.trackId, request.cut, request.type,
                      request.duration, request.alignment)
           .fits) {
    return EditResult::Refused;
  }
  const Prepared prepared = Prepare(sequence, request.cut, request.duration);
  const bool audio = IsAudioType(request.type);
  std::vector<std::uint64_t> followers;
  bool placed = false;
  for (Track* track : sequence.MutableTracks()) {
    if ((*track)->locked || !Addressed(*track, request.trackId) ||
        ((*track)->kind == TrackKind::Audio) != audio ||
        !CheckTransitionPlacement(project, sequence, *track, prepared.cut, request.type,
                                  prepared.duration, request.alignment, 0)
             .fits) {
      continue;
    }
    const std::uint64_t id = project.NextId();
    const bool added = request.type == kSmartTransition && !request.package.empty()
                           ? AddPackageTransition(*track, prepared.cut, request.package,
                                                  prepared.duration, request.alignment, id)
                           : AddTransitionAtCut(*track, prepared.cut, request.type,
                                                prepared.duration, request.alignment, id);
    if (!added) continue;
    placed = true;
    if (audio) continue;
    Transition* transition = track->MutableTransition(id);
    if (transition == nullptr || !Complete(project, *transition, request)) {
      return EditResult::Refused;
    }
    AddOnce(followers, LinkedAudioTracksAtCut(sequence, *track, prepared.cut));
  }
  if (!placed) return EditResult::Refused;
  for (const std::uint64_t followerId : followers) {
    Track* follower = sequence.MutableTrack(followerId);
    if (follower == nullptr || HasTransitionAt(*follower, prepared.cut)) continue;
    if (!CheckTransitionPlacement(project, sequence, *follower, prepared.cut, kConstantPower,
                                  prepared.duration, request.alignment, 0)
             .fits ||
        !AddTransitionAtCut(*follower, prepared.cut, kConstantPower, prepared.duration,
                            request.alignment, project.NextId())) {
      return EditResult::Refused;
    }
  }
  return EditResult::Applied;
}

std::u16string DisplayName(TransitionType type, const std::string& package) {
  if (type == kSmartTransition) {
    if (const TransitionPackage* found = FindBuiltinTransition(package); found != nullptr) {
      return found->name;
    }
  }
  return std::u16string(TransitionTypeName(type));
}

// What a sequence edit does after its mutator, for the project-wide form that a sound needs.
void CleanUp(Sequence& sequence) {
  for (Track* track : sequence.MutableTracks())
    track->RepairTransitions();
  sequence.PruneClipGroups();
}

}  // namespace

std::vector<std::uint64_t> LinkedAudioTracksAtCut(const Sequence& sequence, const Track& videoTrack,
                                                  std::int64_t cut) {
  std::vector<std::uint64_t> result;
  for (const ClipHandle& clip : *videoTrack->clips) {
    if (clip->linkGroupId == 0) continue;
    const bool ends = clip->timelineStart + clip->timelineDuration == cut;
    const bool starts = clip->timelineStart == cut;
    if (!ends && !starts) continue;
    for (const Track& audio : sequence->audioTracks) {
      const auto& clips = *audio->clips;
      const bool meets = std::any_of(clips.begin(), clips.end(), [&](const ClipHandle& other) {
        if (other->linkGroupId != clip->linkGroupId) return false;
        return (ends && other->timelineStart + other->timelineDuration == cut) ||
               (starts && other->timelineStart == cut);
      });
      if (meets) AddOnce(result, {audio->id});
    }
  }
  return result;
}

TransitionPlacement PlanTransition(const Project& project, const Sequence& sequence,
                                   std::uint64_t trackId, std::int64_t cutPoint,
                                   TransitionType type, std::int64_t duration,
                                   TransitionAlignment alignment) {
  const Prepared prepared = Prepare(sequence, cutPoint, duration);
  const bool audio = IsAudioType(type);
  std::optional<TransitionPlacement> failure;
  bool fits = false;
  bool exceeds = false;
  std::vector<std::uint64_t> followers;
  for (const Track* track : sequence.Tracks()) {
    if (!Addressed(*track, trackId)) continue;
    if (((*track)->kind == TrackKind::Audio) != audio) {
      if (!failure) failure = TransitionPlacement{false, 0, TransitionRefusal::WrongTrackDomain, 0};
      continue;
    }
    const TransitionPlacement placement = CheckTransitionPlacement(
        project, sequence, *track, prepared.cut, type, prepared.duration, alignment, 0);
    if (!placement.fits) {
      if (!failure) failure = placement;
      continue;
    }
    fits = true;
    exceeds = exceeds || placement.exceedsHandles;
    if (!audio) AddOnce(followers, LinkedAudioTracksAtCut(sequence, *track, prepared.cut));
  }
  if (fits) {
    for (const std::uint64_t followerId : followers) {
      const Track* follower = sequence.FindTrack(followerId);
      if (follower == nullptr || HasTransitionAt(*follower, prepared.cut)) continue;
      const TransitionPlacement placement =
          CheckTransitionPlacement(project, sequence, *follower, prepared.cut, kConstantPower,
                                   prepared.duration, alignment, 0);
      if (!placement.fits) return placement;
      exceeds = exceeds || placement.exceedsHandles;
    }
    return TransitionPlacement{true, kNoLimit, TransitionRefusal::None, kNoLimit, exceeds};
  }
  if (failure) return *failure;
  return TransitionPlacement{false, 0, TransitionRefusal::NoEditPoint, 0};
}

std::unique_ptr<crl::Command<Project>> AddTransition(
    std::uint64_t sequenceId, std::uint64_t trackId, std::int64_t cutPoint, TransitionType type,
    std::int64_t duration, TransitionAlignment alignment, std::string package, std::string soundId,
    std::optional<bool> freeze, std::optional<double> freezePhase) {
  std::u16string label = u"Add " + DisplayName(type, package);
  Request request{trackId,     cutPoint,           type,
                  duration,    alignment,          freeze,
                  freezePhase, std::move(package), std::move(soundId)};
  if (request.soundId.empty()) {
    return std::make_unique<command_detail::SequenceEdit>(
        std::move(label), sequenceId,
        [request = std::move(request)](Project& project, Sequence& sequence) {
          return Place(project, sequence, request);
        },
        true);
  }
  // A sound may add a media item to the project, so the edit takes the whole project.
  return std::make_unique<command_detail::ProjectEdit>(
      std::move(label),
      [sequenceId, request = std::move(request)](Project& project) {
        Sequence* sequence = project.MutableSequence(sequenceId);
        if (sequence == nullptr) return EditResult::Refused;
        const EditResult result = Place(project, *sequence, request);
        if (result == EditResult::Applied) CleanUp(*sequence);
        return result;
      },
      true);
}

}  // namespace rhv::project::commands
