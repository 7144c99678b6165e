#include "audio/mix/audio_mix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "catalog/effects/effect_types.h"
#include "platform/time/tick_math.h"
#include "project/records/transition_timing.h"

namespace rhv::engine {
namespace {

constexpr int64_t kTicksPerSecond = 254016000000;

bool HasAudio(const project::MediaItem& item) {
  return !item.offline && item.audioStreams >= 1;
}

project::MediaItem CopyForMix(const project::MediaItem& item, bool originalMedia) {
  project::MediaItem copy = item;
  if (originalMedia) {
    copy.optimizedState = project::OptimizedMediaState{};
    copy.optimizedPath.clear();
  }
  return copy;
}

bool IsAudioEffect(const project::Effect& effect) {
  return project::IsAudioEffect(effect.type);
}

// Every curve that a piece carries in clip-local time: gain, pan and the audio effects'.
template <typename Visit>
void VisitAudioCurves(project::Clip& clip, Visit visit) {
  visit(clip.audio.gainDb);
  visit(clip.audio.pan);
  for (project::Effect& effect : clip.effects) {
    if (!IsAudioEffect(effect)) continue;
    for (project::EffectParam& param : effect.params)
      visit(param.value);
  }
}

int64_t Gcd(int64_t a, int64_t b) {
  return std::gcd(a < 0 ? -a : a, b < 0 ? -b : b);
}

void BuildInto(AudioMix& mix, const project::Project& project, const project::Sequence& sequence,
               bool originalMedia, std::unordered_set<uint64_t>& visited, int depth,
               const GraphicSoundLookup& findSound) {
  mix.sampleRate = sequence->settings.sampleRate;
  mix.channels = sequence->settings.channelCount;
  mix.duration = sequence.Duration();

  const bool any_solo = AnyAudioTrackSoloed(sequence);
  const auto heard = [any_solo](const project::Track& track) {
    return IsTrackHeard(track, any_solo);
  };
  const auto may_nest = [&](uint64_t sequenceId) -> const project::Sequence* {
    const project::Sequence* nested = project.FindSequence(sequenceId);
    if (nested == nullptr || depth >= kMaxNestingDepth || visited.count((*nested)->id) != 0) {
      return nullptr;
    }
    return nested;
  };

  for (const project::Track& track : sequence->audioTracks) {
    if (!heard(track)) continue;
    for (const project::ClipHandle& handle : *track->clips) {
      const project::Clip& clip = *handle;
      if (!clip.enabled || clip.kind != project::ClipKind::Audio) continue;
      if (project.FindSequence(clip.sourceId) != nullptr) {
        if (const project::Sequence* nested = may_nest(clip.sourceId)) {
          FlattenNestedSequenceAudio(mix, project, clip, *nested, originalMedia, visited, depth,
                                     findSound);
        }
        continue;
      }
      const project::MediaItem* item = project.FindMedia(clip.sourceId);
      if (item == nullptr || !HasAudio(*item)) continue;
      AudioMixSource source;
      source.mediaItem = CopyForMix(*item, originalMedia);
      source.clip = clip;
      mix.sources.push_back(std::move(source));
    }
    for (const project::Transition& transition : *track->transitions) {
      if (project::IsAudioCrossfadeTransition(transition.type))
        mix.transitions.push_back(transition);
    }
  }

  for (const project::Track& track : sequence->videoTracks) {
    if (!heard(track)) continue;
    for (const project::Transition& transition : *track->transitions) {
      if (transition.soundId.empty() || !findSound) continue;
      const std::optional<GraphicSoundFacts> sound = findSound(transition.soundId);
      const project::MediaItem* item = project.FindMedia(transition.soundMediaId);
      if (!sound || item == nullptr || !HasAudio(*item)) continue;
      const auto to_ticks = [&](int64_t frames) {
        return sound->sampleRate > 0 ? crl::MulDiv128(frames, kTicksPerSecond, sound->sampleRate)
                                     : 0;
      };
      const int64_t cut = transition.cutPoint;
      const int64_t lead = to_ticks(sound->hitOffsetFrames);
      const int64_t length = to_ticks(sound->lengthFrames);
      project::Clip cue;
      cue.id = transition.id;
      cue.kind = project::ClipKind::Audio;
      cue.sourceId = item->id;
      cue.name = sound->name;
      cue.timelineStart = std::max<int64_t>(cut - lead, 0);
      cue.sourceIn = cut - lead < 1 ? lead - cut : 0;
      cue.sourceOut = length;
      cue.timelineDuration = cue.sourceOut - cue.sourceIn;
      if (cue.timelineDuration <= 0) continue;
      AudioMixSource source;
      source.mediaItem = *item;
      source.clip = std::move(cue);
      mix.sources.push_back(std::move(source));
    }
    for (const project::ClipHandle& handle : *track->clips) {
      const project::Clip& clip = *handle;
      if (!clip.enabled || clip.kind != project::ClipKind::Nested || clip.nestedAudioOnTrack) {
        continue;
      }
      if (const project::Sequence* nested = may_nest(clip.sourceId)) {
        FlattenNestedSequenceAudio(mix, project, clip, *nested, originalMedia, visited, depth,
                                   findSound);
      }
    }
  }
}

}  // namespace

bool AnyAudioTrackSoloed(const project::Sequence& sequence) {
  for (const project::Track& track : sequence->audioTracks) {
    if (track->soloed) return true;
  }
  return false;
}

bool IsTrackHeard(const project::Track& track, bool anySolo) {
  return track->enabled && !track->muted && (!anySolo || track->soloed);
}

AudioMix BuildSequenceMix(const project::Project& project, const project::Sequence& sequence,
                          bool originalMedia, const GraphicSoundLookup& findSound) {
  AudioMix mix;
  std::unordered_set<uint64_t> visited{sequence->id};
  BuildInto(mix, project, sequence, originalMedia, visited, 0, findSound);
  return mix;
}

AudioMix BuildMediaItemMix(const project::MediaItem& item) {
  AudioMix mix;
  mix.sampleRate = item.sampleRate > 0 ? item.sampleRate : 48000;
  mix.channels = item.channelCount > 0 ? item.channelCount : 2;
  mix.duration = item.duration;
  if (item.audioStreams >= 1 && !item.offline && item.duration > 0) {
    AudioMixSource source;
    source.mediaItem = item;
    source.clip.id = 0;
    source.clip.kind = project::ClipKind::Audio;
    source.clip.sourceId = item.id;
    source.clip.streamIndex = 0;
    source.clip.sourceIn = 0;
    source.clip.sourceOut = item.duration;
    source.clip.timelineStart = 0;
    source.clip.timelineDuration = item.duration;
    source.clip.name = item.name;
    mix.sources.push_back(std::move(source));
  }
  return mix;
}

void FlattenNestedSequenceAudio(AudioMix& mix, const project::Project& project,
                                const project::Clip& container, const project::Sequence& nested,
                                bool originalMedia, std::unordered_set<uint64_t>& visited,
                                int depth, const GraphicSoundLookup& findSound) {
  AudioMix inner;
  visited.insert(nested->id);
  BuildInto(inner, project, nested, originalMedia, visited, depth + 1, findSound);
  visited.erase(nested->id);

  const project::Clip& c = container;
  const bool reversed = c.speed.reverse;
  const int64_t used = c.SourceDurationOf(c.timelineDuration);
  const int64_t window_start =
      std::max({int64_t{0}, c.sourceIn, reversed ? c.sourceOut - used : c.sourceIn});
  const int64_t window_end =
      std::min({c.sourceOut, reversed ? c.sourceOut : c.sourceIn + used, nested.Duration()});
  const auto rel = [&](int64_t x) { return reversed ? c.sourceOut - x : x - c.sourceIn; };
  const crl::Rational outer = c.speed.rate;
  const bool fold_speed = outer.num != 0 && outer.den != 0 && (outer.num != outer.den || reversed);

  for (AudioMixSource& piece : inner.sources) {
    project::Clip& r = piece.clip;
    const int64_t v = r.timelineStart;
    const int64_t e0 = v + r.timelineDuration;
    const int64_t w = std::max(v, window_start);
    const int64_t e = std::min(window_end, e0);
    if (w >= e) continue;
    const int64_t kept = e - w;
    const int64_t head = w - v;
    if (head > 0) {
      const project::SplitSourceRange split = r.SplitSourceRanges(head);
      r.sourceIn = split.secondIn;
      r.sourceOut = split.secondOut;
      r.timelineStart = w;
      r.timelineDuration -= head;
    }
    const int64_t tail = e0 - e;
    if (tail > 0) {
      const project::SplitSourceRange split = r.SplitSourceRanges(e - w);
      r.sourceIn = split.firstIn;
      r.sourceOut = split.firstOut;
      r.timelineDuration = e - w;
    }
    r.fadeIn = std::max<int64_t>(r.fadeIn - head, 0);
    r.fadeOut = std::max<int64_t>(r.fadeOut - tail, 0);
    VisitAudioCurves(r, [&](project::Curve& curve) { curve.ShiftKeys(v - w); });
    if (reversed) {
      if (kept > 0) ReverseClipAudioCurves(r, kept);
      std::swap(r.fadeIn, r.fadeOut);
    }
    const int64_t k = c.TimelineDurationOf(rel(reversed ? e : w));
    const int64_t q = c.TimelineDurationOf(rel(reversed ? w : e));
    r.timelineStart = c.timelineStart + k;
    r.timelineDuration = std::max<int64_t>(q - k, 1);
    const int64_t d = r.timelineDuration;
    r.fadeIn = crl::MulDiv128(r.fadeIn, d, kept);
    r.fadeOut = crl::MulDiv128(r.fadeOut, d, kept);
    r.RetimeAnimation(kept);
    r.ClampFades();
    if (fold_speed) {
      int64_t num = r.speed.rate.num * outer.num;
      int64_t den = r.speed.rate.den * outer.den;
      if (den < 0) {
        num = -num;
        den = -den;
      }
      const int64_t divisor = Gcd(num, den);
      if (divisor > 1) {
        num /= divisor;
        den /= divisor;
      }
      r.speed.rate = {num, den};
      r.speed.reverse = r.speed.reverse != c.speed.reverse;
      r.speed.preservePitch = r.speed.preservePitch && c.speed.preservePitch;
    }
    AddGainCurve(r.audio.gainDb, c.audio.gainDb, r.timelineStart - c.timelineStart);
    std::vector<double>& levels = r.audio.channelLevels;
    const size_t count = std::max(levels.size(), c.audio.channelLevels.size());
    for (size_t i = 0; i < count; ++i) {
      const double own = i < levels.size() ? levels[i] : 1.0;
      const double outer_level = i < c.audio.channelLevels.size() ? c.audio.channelLevels[i] : 1.0;
      const double product = own * outer_level;
      if (i >= 64 || !std::isfinite(product)) continue;
      const double clamped = std::clamp(product, 0.0, 1.0);
      if (clamped != own) {
        if (levels.size() <= i) levels.resize(i + 1, 1.0);
        levels[i] = clamped;
      }
    }
    while (!levels.empty() && levels.back() == 1.0)
      levels.pop_back();
    const int64_t x = r.timelineStart - c.timelineStart;
    const int64_t length = r.timelineDuration;
    if (x < c.fadeIn) r.fadeIn = std::max(r.fadeIn, std::min(c.fadeIn - x, length));
    if (c.fadeOut > 0 && x + length > c.timelineDuration - c.fadeOut) {
      r.fadeOut =
          std::max(r.fadeOut, std::min(x + length - (c.timelineDuration - c.fadeOut), length));
    }
    piece.containerId = c.id;
    piece.containerBaseGain = c.audio.gainDb;
    piece.containerTimeOffset = c.timelineStart;
    mix.sources.push_back(std::move(piece));
  }

  for (project::Transition s : inner.transitions) {
    const int64_t start = project::TransitionStart(s);
    if (!(start < window_end && start + s.duration > window_start)) continue;
    s.cutPoint = c.timelineStart + c.TimelineDurationOf(rel(s.cutPoint));
    s.duration = std::max<int64_t>(c.TimelineDurationOf(s.duration), 1);
    if (reversed) {
      if (s.alignment == project::TransitionAlignment::StartAtCut) {
        s.alignment = project::TransitionAlignment::EndAtCut;
      } else if (s.alignment == project::TransitionAlignment::EndAtCut) {
        s.alignment = project::TransitionAlignment::StartAtCut;
      }
      std::swap(s.outgoingClipId, s.incomingClipId);
    }
    mix.transitions.push_back(std::move(s));
  }
}

void ReverseCurveKeys(project::Curve& curve, int64_t length) {
  if (curve.keys.empty()) return;
  const std::vector<project::CurveKey> input(curve.keys.begin(), curve.keys.end());
  project::Curve mirrored(curve.constant);
  const size_t n = input.size();
  for (size_t i = 0; i < n; ++i) {
    project::CurveKey key = input[i];
    key.time = length - input[i].time;
    key.interpolation = input[i == 0 ? n - 1 : i - 1].interpolation;
    std::swap(key.inHandleX, key.outHandleX);
    std::swap(key.inHandleY, key.outHandleY);
    mirrored.SetKey(key);
  }
  for (size_t j = 0; j + 1 < n; ++j) {
    if (input[j].interpolation == project::Interpolation::Hold &&
        input[j + 1].time - input[j].time > 1) {
      mirrored.SetKeyValue(length - input[j + 1].time + 1, input[j].value,
                           project::Interpolation::Linear);
    }
  }
  curve.keys = mirrored.keys;
}

void ReverseClipAudioCurves(project::Clip& clip, int64_t length) {
  VisitAudioCurves(clip, [length](project::Curve& curve) { ReverseCurveKeys(curve, length); });
}

void AddGainCurve(project::Curve& target, const project::Curve& other, int64_t offset) {
  if (other.keys.empty()) {
    if (other.constant == 0.0) return;
    if (target.keys.empty()) {
      target.constant += other.constant;
      return;
    }
  }
  std::vector<int64_t> times;
  for (const project::CurveKey& key : target.keys)
    times.push_back(key.time);
  for (const project::CurveKey& key : other.keys)
    times.push_back(key.time - offset);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  project::Curve sum(target.constant);
  for (const int64_t x : times) {
    sum.SetKeyValue(x, other.ValueAt(x + offset) + target.ValueAt(x),
                    project::Interpolation::Linear);
  }
  target.keys = sum.keys;
}

}  // namespace rhv::engine
