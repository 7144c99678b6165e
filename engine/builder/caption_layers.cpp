#include "engine/builder/caption_layers.h"

#include <utility>
#include <vector>

#include "catalog/caption_styles/caption_layout.h"
#include "platform/time/tick_math.h"
#include "project/captions/caption_clip.h"
#include "project/captions/caption_effect_params.h"
#include "project/captions/caption_source.h"
#include "project/captions/caption_style_resolution.h"
#include "project/sequences/effective_transcript_rules.h"
#include "project/transcripts/caption_lines.h"
#include "project/transcripts/caption_text.h"

namespace rhv::engine {
namespace {

using rhv::project::CaptionStyle;
using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::Transcript;
using rhv::project::TranscriptLayout;
using rhv::project::TranscriptRules;

constexpr std::size_t kCaptionLineCacheEntries = 4;
constexpr std::uint64_t kCaptionLineCacheBytes = 16777216;
constexpr std::uint64_t kCaptionLineEntryOverhead = 216;

struct CaptionLineCacheEntry {
  Transcript transcript;
  TranscriptRules rules;
  std::shared_ptr<const TranscriptLayout> lines;
  std::uint64_t bytes = 0;
  std::uint64_t lastUse = 0;
};

// Per thread, so frame workers never share or lock it; each thread has its own budget.
struct CaptionLineCache {
  std::vector<CaptionLineCacheEntry> entries;
  std::uint64_t bytes = 0;
  std::uint64_t clock = 0;
};

CaptionLineCache& ThisThreadCaptionLines() {
  thread_local CaptionLineCache cache;
  return cache;
}

std::uint64_t CaptionWordsBytes(const std::vector<rhv::project::TranscriptWord>& words) {
  std::uint64_t bytes = words.size() * sizeof(rhv::project::TranscriptWord);
  for (const rhv::project::TranscriptWord& word : words)
    bytes += word.text.size() * 2;
  return bytes;
}

// The caption layer's pseudo-clip: a title that no document holds, filling the frame.
ProgramLayer CaptionPseudoLayer(rhv::project::TitleText title, double opacity, std::int64_t start,
                                std::int64_t duration, std::int32_t width, std::int32_t height) {
  ProgramLayer layer;
  layer.isTitle = 1;
  layer.compositeKind = LayerCompositeKind::Generated;
  Clip& clip = layer.clip;
  clip.id = kCaptionLayerClipId;
  clip.kind = ClipKind::Title;
  clip.name = u"Captions";
  clip.timelineStart = start;
  clip.timelineDuration = duration;
  clip.motion.Reset(width, height);
  clip.opacity.opacity = rhv::project::Curve(opacity);
  clip.title = std::move(title);
  return layer;
}

}  // namespace

std::uint64_t EstimateTranscriptLinesBytes(const Transcript& transcript,
                                           const TranscriptLayout& lines) {
  std::uint64_t bytes =
      transcript.locale.size() * 2 + CaptionWordsBytes(transcript.words) +
      transcript.breakTicks.size() * sizeof(std::int64_t) +
      transcript.cueStyleOverrides.size() * sizeof(rhv::project::TranscriptCueStyleOverride);
  bytes +=
      CaptionWordsBytes(lines.words) + lines.lines.size() * sizeof(rhv::project::TranscriptLine);
  return bytes + kCaptionLineEntryOverhead;
}

std::shared_ptr<const TranscriptLayout> CachedTranscriptLines(const Transcript& transcript,
                                                              const TranscriptRules& rules) {
  CaptionLineCache& cache = ThisThreadCaptionLines();
  for (CaptionLineCacheEntry& entry : cache.entries) {
    if (entry.rules == rules && entry.transcript == transcript) {
      entry.lastUse = ++cache.clock;
      return entry.lines;
    }
  }
  auto lines = std::make_shared<const TranscriptLayout>(
      rhv::project::BuildTranscriptLines(transcript, rules));
  const std::uint64_t bytes = EstimateTranscriptLinesBytes(transcript, *lines);
  if (bytes > kCaptionLineCacheBytes) return lines;
  while (!cache.entries.empty() && (cache.entries.size() >= kCaptionLineCacheEntries ||
                                    cache.bytes + bytes > kCaptionLineCacheBytes)) {
    auto oldest = cache.entries.begin();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
      if (it->lastUse < oldest->lastUse) oldest = it;
    }
    cache.bytes -= oldest->bytes;
    cache.entries.erase(oldest);
  }
  cache.entries.push_back({transcript, rules, lines, bytes, ++cache.clock});
  cache.bytes += bytes;
  return lines;
}

TranscriptLineCacheState CurrentTranscriptLineCache() {
  const CaptionLineCache& cache = ThisThreadCaptionLines();
  return {cache.entries.size(), cache.bytes};
}

CaptionFrame BuildCaptionFrame(const rhv::project::Sequence& sequence, const Clip& transcriptClip,
                               const CaptionStyle& style, std::int64_t time, std::int32_t width,
                               std::int32_t height, const TranscriptLayout* lines,
                               const std::optional<TranscriptRules>& rules,
                               bool useCueStyleOverrides) {
  CaptionFrame frame;
  if (width <= 0 || height <= 0 || transcriptClip.kind != ClipKind::Transcript) return frame;
  const Transcript& transcript = transcriptClip.transcript;
  const TranscriptRules inForce =
      rules ? *rules : rhv::project::EffectiveTranscriptRules(sequence, transcript);
  std::shared_ptr<const TranscriptLayout> cached;
  if (lines == nullptr) {
    cached = CachedTranscriptLines(transcript, inForce);
    lines = cached.get();
  }
  const rhv::project::ActiveCaptionLine cue =
      rhv::project::CaptionCueAt(transcriptClip, *lines, time);
  if (!cue.found) return frame;
  const CaptionStyle effective = useCueStyleOverrides
                                     ? rhv::project::ApplyCueStyleOverride(
                                           style, transcript.FindCueStyleOverride(cue.sourceStart))
                                     : style;
  const rhv::project::LiveCaptionLine words =
      rhv::project::CaptionCueWords(transcriptClip, *lines, time);
  const rhv::project::CaptionText shown =
      rhv::project::CaptionWindowText(cue, inForce, words, time - cue.timelineStart, effective);
  if (shown.text.empty()) return frame;

  frame.text = rhv::project::MakeCaptionTitleText(effective, shown.text, width, height);
  frame.cueStart = cue.timelineStart;
  frame.cueDuration = cue.timelineEnd - cue.timelineStart;
  frame.opacity = effective.opacity;

  // Word by word only where the words can follow the speech and the style looks at them.
  if (words.timingUsable && !words.words.empty() &&
      (effective.highlight.enabled || effective.window != rhv::project::CaptionWindow::Line)) {
    rhv::project::CaptionWordTiming timing;
    static_cast<rhv::project::LiveCaptionLine&>(timing) =
        rhv::project::BuildCaptionWordTiming(words, shown.wordIndices);
    timing.highlight = effective.highlight;
    timing.fill = effective.look.fill;
    const rhv::project::TitleAnimation& animation = frame.text.animation;
    timing.animationActive = animation.MovesUnits();
    timing.animationPreset = animation.preset;
    timing.animationMotion = animation.motion;
    timing.frameDuration = crl::FrameDuration(sequence->settings.frameRate);
    if ((!timing.words.empty() && timing.timingUsable) || timing.animationActive) {
      frame.words = std::move(timing);
    }
  }
  frame.present = 1;
  return frame;
}

void AddSequenceCaptionLayer(ProgramFramePlan& plan, const rhv::project::Project& project,
                             const rhv::project::Sequence& sequence, std::int64_t time) {
  const std::int32_t width = plan.canvasWidth > 0 ? plan.canvasWidth : plan.outputWidth;
  const std::int32_t height = plan.canvasHeight > 0 ? plan.canvasHeight : plan.outputHeight;
  if (width <= 0 || height <= 0) return;
  const Clip* transcriptClip = rhv::project::FindTranscriptClipAt(sequence, time);
  if (transcriptClip == nullptr) return;
  CaptionFrame frame = BuildCaptionFrame(sequence, *transcriptClip,
                                         rhv::project::ResolveCaptionStyle(project, sequence), time,
                                         width, height, nullptr, std::nullopt, true);
  if (frame.present == 0) return;
  ProgramLayer& layer = plan.layers.emplace_back(CaptionPseudoLayer(
      std::move(frame.text), frame.opacity, frame.cueStart, frame.cueDuration, width, height));
  layer.captionWords = std::move(frame.words);
}

ProgramLayer MakeCaptionLayer(const CaptionStyle& style, std::u16string text, std::int64_t start,
                              std::int64_t duration, std::int32_t width, std::int32_t height) {
  return CaptionPseudoLayer(
      rhv::project::MakeCaptionTitleText(style, std::move(text), width, height), style.opacity,
      start, duration, width, height);
}

bool FillCaptionClipLayer(const PlanBuildContext& context, std::int64_t time, ProgramLayer& layer) {
  const rhv::project::Sequence& sequence = context.sequence;
  const std::uint64_t transcriptId = layer.clip.caption.transcriptClip;
  const Clip* transcriptClip = sequence.FindClip(transcriptId);
  const rhv::project::Track* track = sequence.FindTrackOfClip(transcriptId);
  if (transcriptClip == nullptr || track == nullptr || !(*track)->enabled ||
      transcriptClip->kind != ClipKind::Transcript || !transcriptClip->enabled) {
    return false;
  }
  const CaptionStyle* named = context.project.FindCaptionStyle(layer.clip.caption.style);
  const CaptionStyle& style =
      named != nullptr ? *named : rhv::project::ResolveCaptionStyle(context.project, sequence);
  const ProgramFramePlan& plan = context.plan;
  CaptionFrame frame = BuildCaptionFrame(
      sequence, *transcriptClip, style, time,
      plan.canvasWidth > 0 ? plan.canvasWidth : plan.outputWidth,
      plan.canvasHeight > 0 ? plan.canvasHeight : plan.outputHeight, nullptr, std::nullopt, true);
  if (frame.present == 0) return false;
  layer.isTitle = 1;
  layer.clip.timelineStart = frame.cueStart;
  layer.clip.timelineDuration = frame.cueDuration;
  layer.clip.title = std::move(frame.text);
  layer.captionWords = std::move(frame.words);
  layer.transitionOpacity *= static_cast<float>(frame.opacity / 100.0);
  return true;
}

void AddCaptionOverlays(const PlanBuildContext& context, const Clip& clip, ProgramLayer& layer) {
  const rhv::project::Sequence& sequence = context.sequence;
  const std::int64_t time = context.plan.time;
  for (const rhv::project::Effect& effect : clip.effects) {
    if (!effect.enabled || effect.type != rhv::project::kCaptionsEffectType) continue;
    std::int32_t width = sequence->settings.width;
    std::int32_t height = sequence->settings.height;
    const rhv::project::MediaItem* media = context.project.FindMedia(clip.sourceId);
    if (media != nullptr && media->width > 0 && media->height > 0) {
      width = media->width;
      height = media->height;
    } else if (clip.kind == ClipKind::Nested) {
      if (const rhv::project::Sequence* nested = context.project.FindSequence(clip.sourceId)) {
        width = (*nested)->settings.width;
        height = (*nested)->settings.height;
      }
    }
    CaptionOverlay& overlay = layer.captionOverlays.emplace_back();
    overlay.effectId = effect.id;
    overlay.time = time;
    overlay.frameWidth = width;
    overlay.frameHeight = height;
    const rhv::project::CaptionSourceStatus source(sequence, effect, time);
    if (source.code != rhv::project::CaptionSourceCode::Ready || source.clip == nullptr) continue;
    const rhv::project::CaptionStyleAndRules look =
        rhv::project::CaptionStyleFromEffect(effect, time - clip.timelineStart);
    CaptionFrame frame = BuildCaptionFrame(sequence, *source.clip, look.style, time, width, height,
                                           nullptr, look.rules, false);
    if (frame.present == 0) continue;
    overlay.text = rhv::project::MakeCaptionTitle(look.style, frame.text.text, width, height);
    overlay.cueStart = frame.cueStart;
    overlay.cueDuration = frame.cueDuration;
    overlay.opacityPercent = frame.opacity;
    overlay.words = std::move(frame.words);
  }
}

}  // namespace rhv::engine
