#include "speech/planners/duck_planner.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/time/saturating_ticks.h"
#include "project/commands/audio_edits/status_table.h"
#include "project/tracks/track_ticks.h"
#include "speech/planners/level_silence.h"
#include "speech/planners/seconds_to_ticks.h"

namespace rhv::project::commands {
namespace {


using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

constexpr double kSpeechMinimumSilence = 0.05;

CurveKey RideKey(std::int64_t tick, double value) {
  return {tick, value, Interpolation::Linear, 0.33, 0.0, 0.33, 0.0};
}

// The keys of one music clip's ride, clip-relative.
DuckClip RideFor(const Clip& clip, const std::vector<DuckSpan>& spans, const DuckSettings& settings,
                 std::int64_t attack, std::int64_t hold, std::int64_t release) {
  const Curve& volume = clip.audio.gainDb;
  DuckClip ride;
  ride.clipId = clip.id;
  ride.baseDb = volume.keys.empty() ? volume.constant : volume.ValueAt(0);
  ride.replacesKeyframes = !volume.keys.empty();
  const double ducked = ride.baseDb + settings.amountDb;
  const std::int64_t duration = clip.timelineDuration;
  std::vector<CurveKey>& keys = ride.keys;
  // Where the latest release ends, while it ends inside the clip.
  bool releasing = false;
  std::int64_t releaseEnd = 0;
  for (const DuckSpan& span : spans) {
    if (!(span.end > clip.timelineStart && span.start < ClipEnd(clip))) continue;
    const std::int64_t s = SaturatingSub(span.start, clip.timelineStart);
    const std::int64_t e = SaturatingSub(span.end, clip.timelineStart);
    ++ride.spanCount;
    const std::int64_t down = SaturatingSub(s, attack);
    if (down <= 0) {
      keys.push_back(RideKey(0, ducked));
    } else if (!releasing || releaseEnd < down) {
      keys.push_back(RideKey(down, ride.baseDb));
      keys.push_back(RideKey(s, ducked));
    } else {
      // The previous release would still be running: the music stays down.
      const std::int64_t at = releaseEnd;
      std::erase_if(keys, [at](const CurveKey& key) { return key.time == at; });
    }
    const std::int64_t held = SaturatingAdd(e, hold);
    if (held < duration) {
      keys.push_back(RideKey(held, ducked));
      releaseEnd = SaturatingAdd(held, release);
      releasing = releaseEnd < duration;
      if (releasing) keys.push_back(RideKey(releaseEnd, ride.baseDb));
    } else {
      keys.push_back(RideKey(duration, ducked));
      releasing = false;
    }
  }
  if (!keys.empty() && keys.front().time > 0) keys.insert(keys.begin(), RideKey(0, ride.baseDb));
  return ride;
}

}  // namespace

std::string_view DuckStatusName(DuckStatus status) {
  static constexpr std::string_view kNames[] = {
      "ok",        "no_music",    "no_voice_track", "no_voice_clips", "analyzing",
      "no_analysis", "no_speech", "locked",         "too_many_keys"};
  return StatusEntry(kNames, status, "ok");
}

std::u16string_view DuckStatusText(DuckStatus status) {
  static constexpr std::u16string_view kTexts[] = {
      u"",
      u"Select the music clip first.",
      u"Choose a voice track other than the music's own.",
      u"The voice track has no audio under the music.",
      u"Analyzing the voice track...",
      u"The voice track has not been analyzed. Play it once, or run Analyze Audio Features on its "
      u"media.",
      u"No speech was found under the music. Try Level, or choose another track.",
      u"The music is on a locked track. Unlock it first.",
      u"That is more than 4000 volume keyframes on one clip. Use a longer Hold, or duck a shorter "
      u"stretch of music.",
  };
  return StatusEntry(kTexts, status, u"");
}

std::vector<std::pair<double, double>> DetectDuckSpeechSpans(const Clip& voiceClip,
                                                             const crl::audio::FeatureTrack* level,
                                                             const crl::audio::VadTrack* voice,
                                                             const DuckSettings& settings,
                                                             bool& levelFallback) {
  std::vector<std::pair<double, double>> silences;
  if (settings.detection == 1 || voice == nullptr) {
    if (level == nullptr) return {};
    if (settings.detection != 1) levelFallback = true;
    silences = DetectSilenceRanges(*level, {settings.levelGateDb, 3.0f, kSpeechMinimumSilence, 0, 0, 0});
  } else {
    crl::audio::SilenceParams params;
    params.threshold = 0.5f;
    params.releaseThreshold = 0.35f;
    params.minimumSilenceSeconds = kSpeechMinimumSilence;
    for (const crl::audio::SilenceRange& range : crl::audio::FindSilences(*voice, params))
      silences.emplace_back(range.start, range.end);
  }
  std::sort(silences.begin(), silences.end());
  const double in = static_cast<double>(voiceClip.sourceIn) / static_cast<double>(crl::kTicksPerSecond);
  const double out = static_cast<double>(voiceClip.sourceOut) / static_cast<double>(crl::kTicksPerSecond);
  std::vector<std::pair<double, double>> spans;
  double point = in;
  for (const auto& [start, end] : silences) {
    if (end <= point) continue;
    if (start >= out) break;
    if (start > point) spans.emplace_back(point, start);
    point = std::max(point, end);
  }
  if (point < out) spans.emplace_back(point, out);
  return spans;
}

std::uint64_t SuggestDuckVoiceTrack(const Sequence& sequence,
                                    const std::vector<std::uint64_t>& musicClipIds,
                                    AudioEnvelopeSource& envelopes) {
  std::set<std::uint64_t> musicTracks;
  for (const std::uint64_t id : musicClipIds) {
    if (const Track* track = sequence.FindTrackOfClip(id)) musicTracks.insert((*track)->id);
  }
  std::uint64_t firstOther = 0;
  for (const Track& track : sequence->audioTracks) {
    if (musicTracks.contains(track->id)) continue;
    if (firstOther == 0) firstOther = track->id;
    for (const ClipHandle& clip : *track->clips) {
      if (clip->kind != ClipKind::Audio || clip->sourceId == 0) continue;
      const auto voice = envelopes.VoiceActivity(clip->sourceId, clip->streamIndex);
      if (voice != nullptr &&
          std::any_of(voice->frames.begin(), voice->frames.end(),
                      [](std::uint8_t p) { return p >= 128; })) {
        return track->id;
      }
    }
  }
  if (firstOther != 0) return firstOther;
  return sequence->audioTracks.empty() ? 0 : sequence->audioTracks.front()->id;
}

DuckPlan PlanDuckUnder(const Sequence& sequence, const Project&,
                       const std::vector<std::uint64_t>& musicClipIds, const DuckSettings& settings,
                       AudioEnvelopeSource& envelopes) {
  DuckPlan plan;
  plan.voiceTrackId = settings.voiceTrackId;
  std::vector<const Clip*> music;
  std::set<std::uint64_t> musicTracks;
  for (const std::uint64_t id : musicClipIds) {
    const Track* track = sequence.FindTrackOfClip(id);
    const Clip* clip = track != nullptr ? track->FindClip(id) : nullptr;
    if (clip == nullptr || clip->kind != ClipKind::Audio) continue;
    if ((*track)->locked) {
      ++plan.lockedClips;
      continue;
    }
    music.push_back(clip);
    musicTracks.insert((*track)->id);
  }
  if (music.empty()) {
    plan.status = plan.lockedClips > 0 ? DuckStatus::Locked : DuckStatus::NoMusic;
    return plan;
  }
  const Track* voiceTrack = sequence.FindTrack(settings.voiceTrackId);
  if (voiceTrack == nullptr || (*voiceTrack)->kind != TrackKind::Audio ||
      musicTracks.contains(settings.voiceTrackId)) {
    plan.status = DuckStatus::NoVoiceTrack;
    return plan;
  }
  std::int64_t spanStart = music.front()->timelineStart;
  std::int64_t spanEnd = ClipEnd(*music.front());
  for (const Clip* clip : music) {
    spanStart = std::min(spanStart, clip->timelineStart);
    spanEnd = std::max(spanEnd, ClipEnd(*clip));
  }
  std::vector<DuckSpan> spans;
  int voiceClips = 0;
  for (const ClipHandle& handle : *(*voiceTrack)->clips) {
    const Clip& clip = *handle;
    if (clip.kind != ClipKind::Audio || clip.sourceId == 0) continue;
    if (!(clip.timelineStart < spanEnd && ClipEnd(clip) > spanStart)) continue;
    const auto level = envelopes.LevelEnvelope(clip.sourceId, clip.streamIndex);
    const auto voice = envelopes.VoiceActivity(clip.sourceId, clip.streamIndex);
    const bool pending = envelopes.IsAnalysisPending(clip.sourceId, clip.streamIndex) ||
                         envelopes.IsVoiceAnalysisPending(clip.sourceId, clip.streamIndex);
    if (level == nullptr) {
      plan.status = pending ? DuckStatus::Analyzing : DuckStatus::NoAnalysis;
      if (pending) plan.analysisSeconds = envelopes.AnalysisSeconds(clip.sourceId, clip.streamIndex);
      return plan;
    }
    if (settings.detection == 0 && voice == nullptr && pending) {
      plan.status = DuckStatus::Analyzing;
      plan.analysisSeconds = envelopes.AnalysisSeconds(clip.sourceId, clip.streamIndex);
      return plan;
    }
    for (const auto& [a, b] : DetectDuckSpeechSpans(clip, level.get(), voice.get(), settings,
                                                    plan.levelFallback)) {
      auto [start, end] = clip.TimelineRangeOfSource(PlannerSecondsToTicks(a), PlannerSecondsToTicks(b));
      start = std::max(start, clip.timelineStart);
      end = std::min(end, ClipEnd(clip));
      if (start < end) spans.push_back({start, end});
    }
    ++voiceClips;
  }
  if (voiceClips == 0) {
    plan.status = DuckStatus::NoVoiceClips;
    return plan;
  }
  const std::int64_t attack = PlannerSecondsToTicks(settings.attack);
  const std::int64_t hold = PlannerSecondsToTicks(settings.hold);
  const std::int64_t release = PlannerSecondsToTicks(settings.release);
  std::sort(spans.begin(), spans.end(),
            [](const DuckSpan& a, const DuckSpan& b) { return a.start < b.start; });
  for (const DuckSpan& span : spans) {
    if (span.start >= span.end) continue;
    if (!plan.spans.empty() && span.start <= SaturatingAdd(plan.spans.back().end, hold)) {
      plan.spans.back().end = std::max(plan.spans.back().end, span.end);
    } else {
      plan.spans.push_back(span);
    }
  }
  for (const Clip* clip : music) {
    DuckClip ride = RideFor(*clip, plan.spans, settings, attack, hold, release);
    if (ride.keys.empty()) continue;
    if (ride.keys.size() > kMaxGeneratedKeys) {
      plan.status = DuckStatus::TooManyKeys;
      plan.clips.clear();
      return plan;
    }
    plan.clips.push_back(std::move(ride));
  }
  plan.status = plan.clips.empty() ? DuckStatus::NoSpeech : DuckStatus::Ok;
  return plan;
}

}  // namespace rhv::project::commands
