#include "speech/planners/animate_planner.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>

#include "platform/time/saturating_ticks.h"
#include "project/commands/audio_edits/status_table.h"
#include "project/commands/effects/effect_parameters.h"
#include "project/tracks/track_ticks.h"
#include "speech/planners/level_silence.h"
#include "speech/planners/seconds_to_ticks.h"

namespace rhv::project::commands {
namespace {


using crl::ticks::SaturatingAdd;

CurveKey PulseKey(std::int64_t tick, double value, Interpolation interpolation) {
  return {tick, value, interpolation, 0.33, 0.0, 0.33, 0.0};
}

// Whether the target parameter has keys; nothing when the clip does not carry it. Effect
// parameters are looked up on a copy: the lookup hands out writable curves.
std::optional<bool> TargetHasKeys(const Clip& clip, const ParameterRef& target) {
  if (target.effectId == 0) {
    const Curve* curve = FindParamCurve(clip, target.param);
    if (curve == nullptr) return std::nullopt;
    return !curve->keys.empty();
  }
  const Effect* effect = clip.FindEffect(target.effectId);
  if (effect == nullptr) return std::nullopt;
  Effect copy = *effect;
  const std::optional<ResolvedEffectParameter> resolved = ResolveEffectParameter(copy, target.name);
  if (!resolved) return std::nullopt;
  return !resolved->curve->keys.empty();
}

}  // namespace

std::string_view AnimateStatusName(AnimateStatus status) {
  static constexpr std::string_view kNames[] = {"ok",        "no_target",   "no_parameter",
                                                "no_source", "no_overlap",  "no_beats",
                                                "analyzing", "no_analysis", "too_many_keys",
                                                "locked"};
  return StatusEntry(kNames, status, "ok");
}

std::u16string_view AnimateStatusText(AnimateStatus status) {
  static constexpr std::u16string_view kTexts[] = {
      u"",
      u"Select the clip to animate first.",
      u"This clip does not carry that parameter.",
      u"Choose a sound to drive from: this clip has no linked audio.",
      u"The chosen sound never plays under this clip.",
      u"The sound has no beat analysis. Turn on Show Beats for the audio clip first, then come "
      u"back.",
      u"Analyzing the sound...",
      u"The sound has not been analyzed. Play it once, or run Analyze Audio Features on its media.",
      u"That is more than 4000 keys. Use a shorter span or fewer keys per second.",
      u"The clip is on a locked track. Unlock it first.",
  };
  return StatusEntry(kTexts, status, u"");
}

double LoudnessAt(const crl::audio::FeatureTrack& envelope, double seconds, double window) {
  const double perFrame = envelope.SecondsPerFrame();
  if (!envelope.IsValid() || envelope.channels == 0 || envelope.peak.empty() || perFrame == 0.0 ||
      !std::isfinite(seconds) || !std::isfinite(window)) {
    return 0.0;
  }
  const double reference = LevelToDecibels(envelope.loudRms);
  const double position = seconds / perFrame;
  const double half = window > 0.0 ? window / perFrame * 0.5 : 0.0;
  const double frames = static_cast<double>(envelope.peak.size());
  const double first = std::max(std::floor(position - half), 0.0);
  const double last = std::min(std::floor(position + half), frames - 1.0);
  if (!(last >= first)) return 0.0;
  double sum = 0.0;
  std::size_t count = 0;
  for (auto f = static_cast<std::size_t>(first); f <= static_cast<std::size_t>(last); ++f) {
    double level = 0.0;
    for (std::uint32_t c = 0; c < envelope.channels; ++c)
      level += static_cast<double>(envelope.rms[f * envelope.channels + c]) / 255.0;
    level = std::clamp(level / envelope.channels, 0.0, 1.0);
    const double decibels = -90.0 + 90.0 * level;
    sum += std::clamp((decibels - (reference - 48.0)) / 48.0, 0.0, 1.0);
    ++count;
  }
  return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

std::vector<std::uint64_t> ListAudioSourceClips(const Sequence& sequence, std::uint64_t clipId) {
  const Clip* clip = sequence.FindClip(clipId);
  if (clip == nullptr) return {};
  if (clip->kind == ClipKind::Audio) return {clipId};
  std::vector<std::uint64_t> sources;
  for (const std::uint64_t id : sequence.ClipsGroupedWith(clipId)) {
    const Clip* other = sequence.FindClip(id);
    if (other != nullptr && other->kind == ClipKind::Audio) sources.push_back(id);
  }
  return sources;
}

std::vector<std::uint64_t> ListTrackAudioClips(const Sequence& sequence, std::uint64_t clipId,
                                               std::uint64_t trackId) {
  const Clip* clip = sequence.FindClip(clipId);
  const Track* track = sequence.FindTrack(trackId);
  if (clip == nullptr || track == nullptr) return {};
  std::vector<std::uint64_t> found;
  for (const ClipHandle& other : *(*track)->clips) {
    if (other->kind == ClipKind::Audio && other->timelineStart < ClipEnd(*clip) &&
        ClipEnd(*other) > clip->timelineStart) {
      found.push_back(other->id);
    }
  }
  return found;
}

AnimateFromAudioPlan PlanAnimateFromAudio(const Sequence& sequence, const Project& project,
                                          std::uint64_t targetClipId, const ParameterRef& target,
                                          const std::vector<std::uint64_t>& sourceClipIds,
                                          const AnimateFromAudioSettings& settings,
                                          AudioEnvelopeSource& envelopes) {
  AnimateFromAudioPlan plan;
  const Track* targetTrack = sequence.FindTrackOfClip(targetClipId);
  const Clip* clip = targetTrack != nullptr ? targetTrack->FindClip(targetClipId) : nullptr;
  if (clip == nullptr) {
    plan.status = AnimateStatus::NoTarget;
    return plan;
  }
  if ((*targetTrack)->locked) {
    plan.status = AnimateStatus::Locked;
    return plan;
  }
  const std::optional<bool> hasKeys = TargetHasKeys(*clip, target);
  if (!hasKeys) {
    plan.status = AnimateStatus::NoParameter;
    return plan;
  }
  plan.replacesKeyframes = *hasKeys;

  std::vector<const Clip*> sources;
  bool anyValid = false;
  for (const std::uint64_t id : sourceClipIds) {
    const Clip* source = sequence.FindClip(id);
    if (source == nullptr || source->kind != ClipKind::Audio || source->sourceId == 0) continue;
    anyValid = true;
    if (source->timelineStart < ClipEnd(*clip) && ClipEnd(*source) > clip->timelineStart)
      sources.push_back(source);
  }
  if (sources.empty()) {
    plan.status = anyValid ? AnimateStatus::NoOverlap : AnimateStatus::NoSource;
    return plan;
  }
  const std::int64_t duration = clip->timelineDuration;

  if (settings.drive == 1) {
    std::vector<std::shared_ptr<const crl::audio::FeatureTrack>> levels;
    for (const Clip* source : sources) {
      auto level = envelopes.LevelEnvelope(source->sourceId, source->streamIndex);
      if (level == nullptr) {
        const bool pending = envelopes.IsAnalysisPending(source->sourceId, source->streamIndex);
        plan.status = pending ? AnimateStatus::Analyzing : AnimateStatus::NoAnalysis;
        if (pending) plan.analysisSeconds = envelopes.AnalysisSeconds(source->sourceId, source->streamIndex);
        return plan;
      }
      levels.push_back(std::move(level));
    }
    const std::int64_t spacing =
        settings.keysPerSecond > 0.0 ? PlannerSecondsToTicks(1.0 / settings.keysPerSecond) : 0;
    if (spacing < 1) {
      plan.status = AnimateStatus::TooManyKeys;
      return plan;
    }
    const std::uint64_t whole = duration > 0 ? static_cast<std::uint64_t>(duration / spacing) : 0;
    plan.wantedKeyCount = whole + 1 + (duration > 0 && duration % spacing != 0 ? 1 : 0);
    if (plan.wantedKeyCount > kMaxGeneratedKeys) {
      plan.status = AnimateStatus::TooManyKeys;
      return plan;
    }
    std::vector<std::int64_t> ticks;
    for (std::int64_t t = 0; t < duration; t += spacing)
      ticks.push_back(t);
    ticks.push_back(std::max<std::int64_t>(duration, 0));
    for (const std::int64_t t : ticks) {
      const std::int64_t at = SaturatingAdd(clip->timelineStart, t);
      double level = 0.0;
      for (std::size_t k = 0; k < sources.size(); ++k) {
        const Clip& source = *sources[k];
        if (at < source.timelineStart || at >= ClipEnd(source)) continue;
        const double seconds =
            static_cast<double>(source.SourceTimeAt(at)) / static_cast<double>(crl::kTicksPerSecond);
        level = LoudnessAt(*levels[k], seconds, settings.smoothing);
        break;
      }
      plan.keys.push_back(PulseKey(t, settings.rangeMin + level * (settings.rangeMax - settings.rangeMin),
                                   Interpolation::Linear));
    }
    plan.status = AnimateStatus::Ok;
    return plan;
  }

  std::set<std::int64_t> beats;
  bool anyBeatRecord = false;
  for (const Clip* source : sources) {
    const MediaItem* media = project.FindMedia(source->sourceId);
    if (media == nullptr || !media->beats || media->beats->streamIndex != source->streamIndex) continue;
    anyBeatRecord = true;
    for (const std::int64_t beat : media->beats->ticks) {
      if (beat < source->sourceIn || beat >= source->sourceOut) continue;
      const std::int64_t at = source->TimelineTimeOfSource(beat);
      if (at < source->timelineStart || at >= ClipEnd(*source)) continue;
      const std::int64_t relative = at - clip->timelineStart;
      if (relative >= 0 && relative < duration) beats.insert(relative);
    }
  }
  if (!anyBeatRecord || beats.empty()) {
    plan.status = AnimateStatus::NoBeats;
    return plan;
  }
  plan.beatCount = beats.size();
  plan.wantedKeyCount = 2 * plan.beatCount + 1;
  if (plan.wantedKeyCount > kMaxGeneratedKeys) {
    plan.status = AnimateStatus::TooManyKeys;
    return plan;
  }
  const std::int64_t decay = PlannerSecondsToTicks(settings.pulseDecay);
  if (*beats.begin() > 0) plan.keys.push_back(PulseKey(0, settings.rangeMin, Interpolation::Hold));
  for (auto beat = beats.begin(); beat != beats.end(); ++beat) {
    plan.keys.push_back(PulseKey(*beat, settings.rangeMax, Interpolation::Linear));
    const auto next = std::next(beat);
    const std::int64_t fall = SaturatingAdd(*beat, decay);
    if (decay > 0 && (next == beats.end() || fall < *next)) {
      plan.keys.push_back(PulseKey(std::min(fall, duration), settings.rangeMin, Interpolation::Hold));
    }
  }
  plan.status = AnimateStatus::Ok;
  return plan;
}

}  // namespace rhv::project::commands
