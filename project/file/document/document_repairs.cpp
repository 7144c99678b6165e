#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/time/saturating_ticks.h"
#include "project/file/document/project_document.h"

namespace rhv::project {
namespace {

bool HasSoundOverride(const GraphicInstance& instance) {
  return std::any_of(instance.overrides.begin(), instance.overrides.end(),
                     [](const GraphicParameterOverride& item) {
                       return item.value.type == GraphicParameterKind::Sound;
                     });
}

// Takes the hosted sound clips off one track and the sound settings off its graphic clips.
// True when the track changed; `removed` is set when a clip left it.
bool RemoveGraphicSoundFromTrack(Track& track, bool& removed) {
  std::vector<std::uint64_t> hosted;
  for (const ClipHandle& clip : *track->clips) {
    if (clip->kind == ClipKind::Audio && clip->graphicHostId != 0) hosted.push_back(clip->id);
  }
  bool changed = false;
  bool removedHere = false;
  for (const std::uint64_t id : hosted) {
    if (track.RemoveClip(id)) changed = removedHere = true;
  }
  if (removedHere) removed = true;
  const ClipList& clips = *track->clips;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const Clip& clip = *clips[i];
    if (clip.kind != ClipKind::Graphic) continue;
    if (!clip.graphicAudioOnTrack && !HasSoundOverride(clip.graphic)) continue;
    Clip& mutableClip = track.MutableClipAt(i);
    mutableClip.graphicAudioOnTrack = false;
    std::erase_if(mutableClip.graphic.overrides, [](const GraphicParameterOverride& item) {
      return item.value.type == GraphicParameterKind::Sound;
    });
    changed = true;
  }
  if (removedHere) track.RepairTransitions();
  return changed;
}

struct TimingTally {
  std::int32_t repaired = 0;
  std::int32_t trimmed = 0;
  std::int32_t dropped = 0;
};

bool SignNeedsRepair(const crl::Rational& rate) {
  return rate.den < 0 || (rate.num < 0 && rate.den > 0);
}

// Whether ClampFades would change the clip's fades; `probe` is scratch space, so that the
// question costs no copy of the clip.
bool FadesNeedClamp(const Clip& clip, Clip& probe) {
  probe.timelineDuration = clip.timelineDuration;
  probe.fadeIn = clip.fadeIn;
  probe.fadeOut = clip.fadeOut;
  probe.fadeInOffset = clip.fadeInOffset;
  probe.fadeOutBeyond = clip.fadeOutBeyond;
  probe.ClampFades();
  return probe.fadeIn != clip.fadeIn || probe.fadeOut != clip.fadeOut;
}

// The length a clip with a usable positive rate should have, 0 when it has none.
std::int64_t CorrectLength(const Clip& clip, crl::Rational frameRate) {
  if (clip.speed.rate.num <= 0 || clip.speed.rate.den <= 0) return 0;
  return clip.ComputeTimelineDuration(frameRate);
}

// Repairs the clip at `index` of the track, whose room ends at `nextStart` (none for the last
// clip). Answers false when the clip has to leave the track.
bool RepairClip(Track& track, std::size_t index, std::optional<std::int64_t> nextStart,
                crl::Rational frameRate, Clip& probe, TimingTally& tally) {
  const Clip& stored = *(*track->clips)[index];
  const bool signWrong = SignNeedsRepair(stored.speed.rate);
  if (!signWrong) {
    const std::int64_t length = CorrectLength(stored, frameRate);
    const bool lengthWrong = length > 0 && length != stored.timelineDuration;
    if (!lengthWrong && !FadesNeedClamp(stored, probe)) return true;
  }

  Clip& clip = track.MutableClipAt(index);
  bool changed = false;
  crl::Rational& rate = clip.speed.rate;
  if (rate.den < 0) {
    rate = {-rate.num, -rate.den};
    changed = true;
  }
  if (rate.num < 0 && rate.den > 0) {
    rate.num = -rate.num;
    clip.speed.reverse = !clip.speed.reverse;
    changed = true;
  }
  const std::int64_t length = CorrectLength(clip, frameRate);
  if (length > 0 && length != clip.timelineDuration) {
    changed = true;
    const std::int64_t room =
        nextStart ? crl::ticks::SaturatingSub(*nextStart, clip.timelineStart) : length;
    if (room >= length) {
      clip.timelineDuration = length;
    } else if (clip.FitWithinDuration(room, frameRate)) {
      ++tally.trimmed;
    } else {
      // Not even the shortest length fits before the next clip: keeping the clip would make
      // the document overlap, and with it unopenable.
      ++tally.dropped;
      ++tally.repaired;
      return false;
    }
  }
  const std::int64_t fadeIn = clip.fadeIn;
  const std::int64_t fadeOut = clip.fadeOut;
  clip.ClampFades();
  if (changed || clip.fadeIn != fadeIn || clip.fadeOut != fadeOut) ++tally.repaired;
  return true;
}

// True when a clip left the track.
bool RepairTrackTimings(Track& track, crl::Rational frameRate, Clip& probe, TimingTally& tally) {
  struct Planned {
    std::uint64_t id;
    std::optional<std::int64_t> nextStart;
  };
  const ClipList& clips = *track->clips;
  std::vector<Planned> plan;
  plan.reserve(clips.size());
  for (std::size_t i = 0; i < clips.size(); ++i) {
    std::optional<std::int64_t> next;
    if (i + 1 < clips.size()) next = clips[i + 1]->timelineStart;
    plan.push_back({clips[i]->id, next});
  }
  const TimingTally before = tally;
  bool removed = false;
  for (const Planned& planned : plan) {
    const std::int32_t index = track.ClipIndexOf(planned.id);
    if (index < 0) continue;
    if (!RepairClip(track, static_cast<std::size_t>(index), planned.nextStart, frameRate, probe,
                    tally)) {
      track.RemoveClip(planned.id);
      removed = true;
    }
  }
  // Transitions sit at the cuts their clips make; a changed length or a dropped clip moves or
  // removes that cut.
  if (tally.repaired != before.repaired) track.RepairTransitions();
  return removed;
}

}  // namespace

bool RemoveLegacyGraphicSound(Project& project) {
  bool changed = false;
  for (GraphicDefinition& definition : project.DetachGraphicDefinitions()) {
    if (RemoveGraphicSounds(definition)) changed = true;
  }
  for (Sequence& sequence : project.DetachSequences()) {
    bool removed = false;
    for (Track* track : sequence.MutableTracks()) {
      if (RemoveGraphicSoundFromTrack(*track, removed)) changed = true;
    }
    if (removed) sequence.PruneClipGroups();
  }
  return changed;
}

std::int32_t RepairClipTimings(Project& project, std::int32_t* trimmedCount,
                               std::int32_t* droppedCount) {
  TimingTally tally;
  Clip probe;
  for (Sequence& sequence : project.DetachSequences()) {
    const crl::Rational frameRate = sequence->settings.frameRate;
    bool removed = false;
    for (Track* track : sequence.MutableTracks()) {
      if (RepairTrackTimings(*track, frameRate, probe, tally)) removed = true;
    }
    if (removed) sequence.PruneClipGroups();
  }
  if (trimmedCount != nullptr) *trimmedCount = tally.trimmed;
  if (droppedCount != nullptr) *droppedCount = tally.dropped;
  return tally.repaired;
}

}  // namespace rhv::project
