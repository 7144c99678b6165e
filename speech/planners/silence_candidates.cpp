#include "speech/planners/silence_candidates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/commands/audio_edits/filler_words.h"
#include "project/transcripts/transcript_lines.h"
#include "speech/planners/level_silence.h"
#include "speech/planners/seconds_to_ticks.h"

namespace rhv::project::commands {
namespace {

constexpr double kTicks = static_cast<double>(crl::kTicksPerSecond);
constexpr float kSpeechEnter = 0.5f;
constexpr float kSpeechExit = 0.35f;
constexpr float kLowConfidence = 0.35f;
constexpr std::int64_t kRepeatGap = 127008000000;  // 0.5 s
constexpr double kLooseWindow = 0.25;
constexpr double kTightWindow = 0.06;

// Seconds as ticks, rounded; a value that is no finite number gives 0.
// The index of the frame holding the tick by the exact frame starts.
std::int64_t FrameHolding(std::int64_t tick, crl::Rational rate) {
  std::int64_t frame = crl::FrameIndexAt(tick, rate);
  // The index comes from the rounded frame length; the starts from the exact rate, so the two
  // may disagree by a frame (bounded: starts saturate at the ends of the tick range).
  for (int step = 0; step < 3 && crl::FrameStartTicks(frame, rate) > tick; ++step)
    --frame;
  for (int step = 0; step < 3 && crl::FrameStartTicks(frame + 1, rate) <= tick &&
                     crl::FrameStartTicks(frame + 1, rate) > crl::FrameStartTicks(frame, rate);
       ++step) {
    ++frame;
  }
  return frame;
}

std::int64_t FloorToFrame(std::int64_t tick, crl::Rational rate) {
  if (!crl::IsUsableRate(rate)) return 0;
  return crl::FrameStartTicks(FrameHolding(tick, rate), rate);
}

std::int64_t CeilToFrame(std::int64_t tick, crl::Rational rate) {
  if (!crl::IsUsableRate(rate)) return tick;
  const std::int64_t frame = FrameHolding(tick, rate);
  if (crl::FrameStartTicks(frame, rate) == tick) return tick;
  return std::max(tick, crl::FrameStartTicks(frame + 1, rate));
}

bool LowConfidence(const std::vector<TranscriptWord>& words, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    if (words[i].confidence < kLowConfidence) return true;
  }
  return false;
}

// Cuts [start of word `first` .. end of word `lastRemoved`] at quiet frames inside [lo, hi].
void AddWordCut(const Clip& audioClip, const crl::audio::FeatureTrack& envelope,
                const std::vector<TranscriptWord>& words, std::size_t first,
                std::size_t lastRemoved, std::int64_t lo, std::int64_t hi, double window,
                AutoEditRangeKind kind, crl::Rational rate, std::vector<AutoEditRange>& candidates) {
  const std::int64_t t = words[lastRemoved].sourceEnd;
  if (!(lo < hi) || std::min(hi, t) < lo) return;
  const std::int64_t u =
      SnapCutToQuietFrame(envelope, words[first].sourceStart, window, lo, std::min(hi, t));
  const std::int64_t v = SnapCutToQuietFrame(envelope, t, window, u, hi);
  if (u < v) {
    AddAutoEditCandidate(audioClip, u, v, kind, JoinWordTexts(words, first, lastRemoved + 1), rate,
                         candidates);
  }
}

}  // namespace

void DetectSilenceRanges(const Clip& audioClip, const crl::audio::FeatureTrack& envelope,
                         const crl::audio::VadTrack* voice, const AutoEditSettings& settings,
                         std::vector<AutoEditRange>& candidates, crl::Rational rate,
                         bool& allSilent) {
  const bool bySpeech = settings.detection == SilenceDetection::Speech && voice != nullptr;
  const auto detect = [&](double minimum, double leadIn, double leadOut, double gap) {
    std::vector<std::pair<double, double>> found;
    if (bySpeech) {
      crl::audio::SilenceParams params;
      params.threshold = kSpeechEnter;
      params.releaseThreshold = kSpeechExit;
      params.minimumSilenceSeconds = minimum;
      params.keepBeforeSeconds = leadIn;
      params.keepAfterSeconds = leadOut;
      params.mergeGapSeconds = gap;
      for (const crl::audio::SilenceRange& range : crl::audio::FindSilences(*voice, params))
        found.emplace_back(range.start, range.end);
    } else {
      found = DetectSilenceRanges(envelope, {settings.thresholdDb, settings.hysteresisDb, minimum,
                                             leadIn, leadOut, gap});
    }
    return found;
  };
  const double perFrame = bySpeech ? (voice->sampleRate == 0 ? 0.0 : 512.0 / voice->sampleRate)
                                   : envelope.SecondsPerFrame();
  const double tolerance = perFrame + 1e-9;
  const double in = static_cast<double>(audioClip.sourceIn) / kTicks;
  const double out = static_cast<double>(audioClip.sourceOut) / kTicks;
  bool silent = false;
  for (const auto& [a, b] : detect(0.0, 0.0, 0.0, 0.0)) {
    if (a <= in + tolerance && b >= out - tolerance) silent = true;
  }
  allSilent = allSilent && silent;
  for (const auto& [a, b] : detect(settings.minSilenceSeconds, settings.leadInSeconds,
                                   settings.leadOutSeconds, settings.mergeGapSeconds)) {
    AddAutoEditCandidate(audioClip, PlannerSecondsToTicks(a), PlannerSecondsToTicks(b), AutoEditRangeKind::Silence,
                         {}, rate, candidates);
  }
}

void DetectWordRanges(const Clip& audioClip, const Clip& transcriptClip,
                      const crl::audio::FeatureTrack& envelope, const AutoEditSettings& settings,
                      AutoEditPlan& plan, std::vector<AutoEditRange>& candidates,
                      crl::Rational rate) {
  const Transcript& transcript = transcriptClip.transcript;
  // A recognizer's segment holds several words; matching works on one token per word.
  const std::vector<TranscriptWord> words = NormalizeTranscriptWords(transcript.words);
  const std::size_t n = words.size();
  if (n == 0) return;
  std::vector<std::int64_t> lower(n + 1);
  std::vector<std::int64_t> upper(n + 1);
  lower[0] = transcriptClip.sourceIn;
  for (std::size_t i = 1; i <= n; ++i)
    lower[i] = std::max(lower[i - 1], words[i - 1].sourceEnd);
  upper[n] = transcriptClip.sourceOut;
  for (std::size_t i = n; i-- > 0;)
    upper[i] = std::min(upper[i + 1], words[i].sourceStart);
  std::vector<std::u16string> texts;
  std::vector<std::u16string> normalized;
  for (const TranscriptWord& word : words) {
    texts.push_back(word.text);
    normalized.push_back(NormalizeFillerWord(word.text));
  }
  const auto origin = static_cast<std::int32_t>(transcript.origin);
  const bool confidencesCount = origin > 1;
  const bool looseTiming = transcript.origin == TranscriptOrigin::Whisper;
  const auto windowOver = [&](std::size_t first, std::size_t end) {
    bool interpolated = false;
    for (std::size_t i = first; i < end; ++i)
      interpolated = interpolated || words[i].timeInterpolated;
    return looseTiming || interpolated ? kLooseWindow : kTightWindow;
  };
  const double frameSeconds = envelope.SecondsPerFrame();
  const std::int64_t frameTicks = PlannerSecondsToTicks(frameSeconds);

  if (settings.removeFillers) {
    for (const FillerMatch& match : FindFillerPhrases(texts, settings.fillerPhrases)) {
      const auto i = static_cast<std::size_t>(match.start);
      const auto s = static_cast<std::size_t>(match.start + match.count);
      if (confidencesCount && LowConfidence(words, i, s)) {
        ++plan.lowConfidenceWords;
        continue;
      }
      const bool tightBefore = i > 0 && words[i].sourceStart - words[i - 1].sourceEnd <= frameTicks;
      const bool tightAfter = s < n && words[s].sourceStart - words[s - 1].sourceEnd <= frameTicks;
      if (tightBefore || tightAfter) ++plan.tightWords;
      AddWordCut(audioClip, envelope, words, i, s - 1, lower[i], upper[s], windowOver(i, s),
                 AutoEditRangeKind::Filler, rate, candidates);
    }
  }
  if (settings.removeRepeats && n >= 2) {
    std::size_t i = 0;
    while (n - i >= 2) {
      std::size_t j = i + 1;
      while (j < n && !normalized[i].empty() && normalized[j] == normalized[i] &&
             words[j].sourceStart - words[j - 1].sourceEnd < kRepeatGap) {
        ++j;
      }
      if (j - i <= 1) {
        ++i;
        continue;
      }
      if (confidencesCount && LowConfidence(words, i, j - 1)) {
        ++plan.lowConfidenceWords;
      } else {
        AddWordCut(audioClip, envelope, words, i, j - 2, lower[i], upper[j - 1], windowOver(i, j),
                   AutoEditRangeKind::Repeat, rate, candidates);
      }
      i = j;
    }
  }
}

void AddAutoEditCandidate(const Clip& audioClip, std::int64_t sourceStart, std::int64_t sourceEnd,
                          AutoEditRangeKind kind, std::u16string text, crl::Rational rate,
                          std::vector<AutoEditRange>& candidates) {
  sourceStart = std::clamp(sourceStart, audioClip.sourceIn, std::max(audioClip.sourceIn, audioClip.sourceOut));
  sourceEnd = std::clamp(sourceEnd, audioClip.sourceIn, std::max(audioClip.sourceIn, audioClip.sourceOut));
  if (sourceStart >= sourceEnd) return;
  const std::int64_t first = audioClip.TimelineTimeOfSource(sourceStart);
  const std::int64_t second = audioClip.TimelineTimeOfSource(sourceEnd);
  const std::int64_t lo = std::min(first, second);
  const std::int64_t hi = std::max(first, second);
  std::int64_t start = kind == AutoEditRangeKind::Silence ? FloorToFrame(lo, rate) : CeilToFrame(lo, rate);
  std::int64_t end = FloorToFrame(hi, rate);
  const std::int64_t clipEnd = crl::ticks::SaturatingAdd(audioClip.timelineStart, audioClip.timelineDuration);
  start = std::clamp(start, audioClip.timelineStart, std::max(audioClip.timelineStart, clipEnd));
  end = std::clamp(end, audioClip.timelineStart, std::max(audioClip.timelineStart, clipEnd));
  if (start < end) candidates.push_back({start, end, kind, std::move(text)});
}

std::int64_t SnapCutToQuietFrame(const crl::audio::FeatureTrack& envelope, std::int64_t tick,
                                 double window, std::int64_t lo, std::int64_t hi) {
  std::int64_t snapped =
      PlannerSecondsToTicks(QuietestPointNear(envelope, static_cast<double>(tick) / kTicks, window));
  if (snapped > hi) snapped = hi;
  if (snapped < lo) snapped = lo;
  return snapped;
}

std::u16string JoinWordTexts(const std::vector<TranscriptWord>& words, std::size_t first,
                             std::size_t end) {
  std::u16string text;
  for (std::size_t i = first; i < std::min(end, words.size()); ++i) {
    if (i > first) text += u' ';
    text += words[i].text;
  }
  return text;
}

}  // namespace rhv::project::commands
