#include "project/commands/caption_conversions/caption_conversion_commands.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "catalog/caption_styles/caption_layout.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/captions/caption_clip.h"
#include "project/captions/caption_effect_params.h"
#include "project/captions/caption_style_resolution.h"
#include "project/commands/caption_clips/caption_clip_commands.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/sequences/effective_transcript_rules.h"
#include "project/transcripts/caption_lines.h"
#include "project/transcripts/caption_text.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project::commands {

using command_detail::EditResult;
using command_detail::SequenceEdit;

namespace {

bool HasKeys(const Curve& curve) {
  return !curve.keys.empty();
}

bool HasTransitionWith(const Track& track, std::uint64_t clipId) {
  return std::any_of(track->transitions->begin(), track->transitions->end(),
                     [clipId](const Transition& t) {
                       return t.outgoingClipId == clipId || t.incomingClipId == clipId;
                     });
}

bool HasPerCueFormatting(const Transcript& transcript) {
  return std::any_of(transcript.cueStyleOverrides.begin(), transcript.cueStyleOverrides.end(),
                     [](const TranscriptCueStyleOverride& o) {
                       return o.preset != 0 || o.hasBold || o.hasItalic || o.align != 0;
                     });
}

// The caption clip's style, as it draws: its own project style, else the sequence's.
const CaptionStyle& CaptionClipStyle(const Project& project, const Sequence& sequence,
                                     const Clip& caption) {
  const CaptionStyle* named = project.FindCaptionStyle(caption.caption.style);
  return named != nullptr ? *named : ResolveCaptionStyle(project, sequence);
}

// A fresh Captions effect holding the style, word wrap on, and the rules.
Effect CaptionsEffectFor(std::uint64_t id, CaptionStyle style, const TranscriptRules& rules) {
  style.look.wordWrap = true;
  Effect effect = MakeEffect(kCaptionsEffectType, id);
  ApplyCaptionStyle(effect, style, rules);
  return effect;
}

// Whether the effect's parameters can say exactly what the style and rules draw.
bool LookRepresentable(const CaptionStyle& style, const TranscriptRules& rules,
                       const SequenceSettings& settings) {
  const CaptionStyleAndRules read = CaptionStyleFromEffect(CaptionsEffectFor(0, style, rules), 0);
  if (!(read.rules == rules)) return false;
  const CaptionStyle& back = read.style;
  if (back.opacity != style.opacity || back.highlight != style.highlight ||
      back.window != style.window || back.runWords != style.runWords ||
      back.textCase != style.textCase) {
    return false;
  }
  return MakeCaptionTitleText(style, u"Caption", settings.width, settings.height) ==
         MakeCaptionTitle(back, u"Caption", settings.width, settings.height);
}

const Track* TrackOf(const Sequence& sequence, std::uint64_t clipId) {
  return sequence.FindTrackOfClip(clipId);
}

std::u16string LegacyReason(const Project& project, const Sequence& sequence,
                            std::uint64_t captionClipId) {
  const Clip* caption = sequence.FindClip(captionClipId);
  const Track* track = TrackOf(sequence, captionClipId);
  if (caption == nullptr || caption->kind != ClipKind::Caption || track == nullptr) {
    return u"Select a legacy Caption clip.";
  }
  if ((*track)->locked) return u"Unlock the caption track before converting.";
  if (caption->motion.IsAnimated()) {
    return u"This Caption clip has animated Motion. Keep it as a legacy clip to preserve its "
           u"per-cue timing.";
  }
  if (caption->motion.rotation.constant != 0.0) {
    return u"This Caption clip is rotated. Keep it as a legacy clip to preserve its exact "
           u"rendered edges.";
  }
  const Crop& crop = caption->crop;
  if (HasKeys(caption->opacity.opacity) || HasKeys(crop.left) || HasKeys(crop.top) ||
      HasKeys(crop.right) || HasKeys(crop.bottom)) {
    return u"This Caption clip has animated opacity or crop. Keep it as a legacy clip to "
           u"preserve its per-cue timing.";
  }
  if (caption->alphaMaskId != 0) {
    return u"This Caption clip has an alpha mask. Keep it as a legacy clip to preserve mask "
           u"ordering.";
  }
  if (!caption->effects.empty()) {
    return u"This Caption clip has additional effects. Keep it as a legacy clip to preserve "
           u"their output.";
  }
  if (HasTransitionWith(*track, captionClipId)) {
    return u"This Caption clip has a transition. Keep it as a legacy clip to preserve held "
           u"caption timing.";
  }
  const Clip* transcript = CaptionClipTranscript(sequence, *caption);
  const Track* transcriptTrack =
      transcript == nullptr ? nullptr : TrackOf(sequence, transcript->id);
  if (transcriptTrack == nullptr || (*transcriptTrack)->kind != TrackKind::Transcript) {
    return u"Restore the Caption clip's transcript before converting.";
  }
  if (HasPerCueFormatting(transcript->transcript)) {
    return u"This transcript has per-cue formatting. Keep the legacy Caption clip to preserve it.";
  }
  const std::int64_t start = caption->timelineStart;
  const std::int64_t end = start + caption->timelineDuration;
  for (const ClipHandle& other : *(*transcriptTrack)->clips) {
    if (other->id == transcript->id || other->kind != ClipKind::Transcript) continue;
    if (other->timelineStart < end && other->timelineStart + other->timelineDuration > start) {
      return u"Other transcript clips overlap this Caption clip's range. A track-bound effect "
             u"would change its words.";
    }
  }
  if (!LookRepresentable(CaptionClipStyle(project, sequence, *caption),
                         EffectiveTranscriptRules(sequence, transcript->transcript),
                         sequence->settings)) {
    return u"This legacy style cannot be represented exactly by Captions effect parameters. "
           u"Keep the legacy clip.";
  }
  return {};
}

bool HostGeometryPlain(const Clip& host, const SequenceSettings& settings) {
  Motion plain;
  plain.Reset(settings.width, settings.height);
  return host.motion == plain && host.crop.IsEmpty() && !HasKeys(host.opacity.opacity) &&
         host.opacity.opacity.constant == 100.0 && host.opacity.blendMode == BlendMode::Normal &&
         host.alphaMaskId == 0 && host.fadeIn == 0 && host.fadeOut == 0;
}

bool MediaRotated(const MediaItem& media) {
  switch (media.interpretation.rotation) {
    case InterpretRotation::None:
      return false;
    case InterpretRotation::Clockwise90:
    case InterpretRotation::Clockwise180:
    case InterpretRotation::Clockwise270:
      return true;
    default:
      return media.rotationDegrees % 360 != 0;
  }
}

bool VideoGeometryPlain(const Project& project, const Clip& host,
                        const SequenceSettings& settings) {
  const MediaItem* media = project.FindMedia(host.sourceId);
  if (media == nullptr || media->offline) return false;
  if (media->width != settings.width || media->height != settings.height) return false;
  const crl::Rational interpreted = media->interpretation.pixelAspect;
  const crl::Rational aspect =
      interpreted.num != 0 && interpreted.den != 0 ? interpreted : media->pixelAspect;
  return aspect.num == aspect.den && !MediaRotated(*media);
}

bool AnyParamKeyed(const Effect& effect) {
  return std::any_of(effect.params.begin(), effect.params.end(),
                     [](const EffectParam& p) { return HasKeys(p.value); });
}

// The effect's own Mix scales the style's opacity.
double EffectiveOpacity(const Effect& effect, const CaptionStyle& style) {
  const EffectParam* mix = effect.FindParam(u"Mix");
  if (mix == nullptr) return style.opacity;
  return style.opacity * std::clamp(mix->value.ValueAt(0), 0.0, 100.0) / 100.0;
}

bool LookMoves(const CaptionStyle& style) {
  const TitleAnimation& animation = style.look.animation;
  return style.highlight.enabled || style.window != CaptionWindow::Line ||
         (animation.enabled && (animation.preset != TitleAnimationType::Still ||
                                animation.MovesUnits() || animation.program != nullptr));
}

CaptionTitlesPlan Refusal(std::u16string reason) {
  CaptionTitlesPlan plan;
  plan.reason = std::move(reason);
  return plan;
}

// The titles one transcript clip gives inside the host. False once the limit is passed.
bool PlanTranscriptTitles(const Clip& transcript, const Clip& host,
                          const CaptionStyleAndRules& look, double opacity,
                          const SequenceSettings& settings, bool enabled,
                          std::vector<Clip>& titles) {
  TranscriptLayout layout = BuildTranscriptLines(transcript.transcript, look.rules);
  // Laid-out lines never overlap and the clip maps source to timeline monotonically, so the only
  // line that can be on screen at a tick inside a line's span is that line. Asking about it
  // alone keeps a long transcript linear: the check runs each time the Inspector shows it.
  TranscriptLayout probe;
  probe.words = std::move(layout.words);
  const std::int64_t hostEnd = host.timelineStart + host.timelineDuration;
  const std::int64_t transcriptEnd = transcript.timelineStart + transcript.timelineDuration;
  for (const TranscriptLine& line : layout.lines) {
    auto [start, end] = transcript.TimelineRangeOfSource(line.start, line.end);
    start = std::max({start, transcript.timelineStart, host.timelineStart});
    end = std::min({end, transcriptEnd, hostEnd});
    if (start >= end) continue;
    const std::optional<std::int64_t> from = CeilToFrame(start, settings.frameRate);
    const std::optional<std::int64_t> to = CeilToFrame(end, settings.frameRate);
    if (!from || !to || *from >= *to) continue;

    // What the effect shows at the line's unrounded start.
    probe.lines.assign(1, line);
    const ActiveCaptionLine active = CaptionCueAt(transcript, probe, start);
    const LiveCaptionLine live = CaptionCueWords(transcript, probe, start);
    const std::u16string text =
        CaptionWindowText(active, look.rules, live, start - active.timelineStart, look.style).text;
    if (text.empty()) continue;
    if (titles.size() >= kMaxConvertedTitles) return false;

    Clip title;
    title.kind = ClipKind::Title;
    title.title = MakeCaptionTitle(look.style, text, settings.width, settings.height);
    title.name = text;
    title.motion.Reset(settings.width, settings.height);
    title.opacity.opacity = Curve(opacity);
    title.timelineStart = *from;
    title.timelineDuration = *to - *from;
    title.sourceIn = 0;
    title.sourceOut = title.timelineDuration;
    title.enabled = enabled;
    titles.push_back(std::move(title));
  }
  return true;
}

}  // namespace

std::u16string CheckLegacyCaptionConversion(const Project& project, const Sequence& sequence,
                                            std::uint64_t captionClipId) {
  return LegacyReason(project, sequence, captionClipId);
}

std::unique_ptr<crl::Command<Project>> ConvertLegacyCaptionToEffect(std::uint64_t sequenceId,
                                                                    std::uint64_t captionClipId) {
  if (sequenceId == 0 || captionClipId == 0) return nullptr;
  return std::make_unique<SequenceEdit>(
      u"Convert to Captions Effect", sequenceId,
      [captionClipId](Project& project, Sequence& sequence) {
        if (!LegacyReason(project, sequence, captionClipId).empty()) return EditResult::Refused;
        const Clip& caption = *sequence.FindClip(captionClipId);
        const Clip& transcript = *CaptionClipTranscript(sequence, caption);
        const Track& transcriptTrack = *TrackOf(sequence, transcript.id);

        Effect effect =
            CaptionsEffectFor(project.NextId(), CaptionClipStyle(project, sequence, caption),
                              EffectiveTranscriptRules(sequence, transcript.transcript));
        if (EffectParam* source = effect.FindParam(u"Source Track")) {
          source->reference = transcriptTrack->id;
          source->referenceScope = sequence->id;
          source->text = transcriptTrack->name;
        }
        // The clip keeps its id, place, motion, name, state and link; only what it draws changes.
        Clip& clip = *MutableClipOnUnlockedTrack(sequence, captionClipId);
        clip.kind = ClipKind::Blank;
        clip.caption = {};
        clip.blankColor = crl::Color{0.0f, 0.0f, 0.0f, 0.0f};
        clip.effects.insert(clip.effects.begin(), std::move(effect));
        return EditResult::Applied;
      },
      true);
}

CaptionTitlesPlan PlanCaptionEffectTitles(const Project& project, const Sequence& sequence,
                                          std::uint64_t clipId, std::uint64_t effectId,
                                          std::uint64_t destinationTrackId) {
  const Clip* host = sequence.FindClip(clipId);
  const Track* hostTrack = TrackOf(sequence, clipId);
  const Effect* effect = host == nullptr ? nullptr : host->FindEffect(effectId);
  if (hostTrack == nullptr || effect == nullptr || effect->type != kCaptionsEffectType) {
    return Refusal(u"Select a Captions effect.");
  }
  if ((*hostTrack)->locked) return Refusal(u"Unlock the host track before converting.");
  if (!effect->enabled) return Refusal(u"Enable the Captions effect before converting.");
  if (effect->maskId != 0) {
    return Refusal(u"This Captions effect has a mask. Keep it to preserve the masked text.");
  }
  if (std::any_of(host->effects.begin(), host->effects.end(), [](const Effect& e) {
        return e.enabled && EffectTypeCategory(e.type) == EffectStage::Placement;
      })) {
    return Refusal(
        u"This host has a placement effect. Independent titles cannot preserve that placement "
        u"or framing.");
  }
  if (host->effects.back().id != effectId) {
    return Refusal(
        u"Captions must be last in the effect stack to preserve the independent titles' output.");
  }
  const SequenceSettings& settings = sequence->settings;
  if (!HostGeometryPlain(*host, settings)) {
    return Refusal(
        u"This host has geometry, compositing, masks, or fades that independent titles cannot "
        u"preserve.");
  }
  if (host->kind != ClipKind::Video && host->kind != ClipKind::Blank) {
    return Refusal(u"Convert captions on a Video or Blank clip.");
  }
  if (host->kind == ClipKind::Video && !VideoGeometryPlain(project, *host, settings)) {
    return Refusal(u"This video's source geometry cannot be preserved by independent titles.");
  }
  if (HasTransitionWith(*hostTrack, clipId)) {
    return Refusal(u"This host has a transition. Keep Captions to preserve its visibility.");
  }
  if (AnyParamKeyed(*effect)) {
    return Refusal(
        u"This Captions effect has keyed parameters. Keep it to preserve the animation.");
  }
  const CaptionStyleAndRules look = CaptionStyleFromEffect(*effect, 0);
  const double opacity = EffectiveOpacity(*effect, look.style);
  if (opacity != 100.0) {
    return Refusal(
        u"This effect uses partial opacity. Keep Captions to preserve its composited text edges "
        u"exactly.");
  }
  if (LookMoves(look.style)) {
    return Refusal(
        u"This look uses word emphasis, moving text, or changing word windows. Keep Captions to "
        u"preserve its motion.");
  }
  const EffectParam* sourceParam = effect->FindParam(u"Source Track");
  const Track* source =
      sourceParam == nullptr ? nullptr : sequence.FindTrack(CaptionSourceTrack(*effect));
  if (sourceParam == nullptr ||
      (sourceParam->referenceScope != 0 && sourceParam->referenceScope != sequence->id) ||
      source == nullptr || (*source)->kind != TrackKind::Transcript || !(*source)->enabled) {
    return Refusal(u"Choose an enabled Transcript track before converting.");
  }
  const std::vector<Track>& videoTracks = sequence.TracksOfKind(TrackKind::Video);
  const std::int32_t hostIndex = sequence.TrackIndex(*hostTrack);
  if ((*hostTrack)->kind != TrackKind::Video || hostIndex < 0) {
    return Refusal(u"The host has no video track.");
  }
  const Track* destination = nullptr;
  if (destinationTrackId != 0) {
    destination = sequence.FindTrack(destinationTrackId);
    const auto above = static_cast<std::size_t>(hostIndex) + 1;
    if (destination == nullptr || (*destination)->locked || !(*destination)->enabled ||
        above >= videoTracks.size() || videoTracks[above]->id != destinationTrackId) {
      return Refusal(
          u"Choose an unlocked video track immediately above the host, or create a new track.");
    }
  }

  CaptionTitlesPlan plan;
  plan.hostTrackIndex = hostIndex;
  plan.enabled = host->enabled && (*hostTrack)->enabled;
  const std::int64_t hostEnd = host->timelineStart + host->timelineDuration;
  for (const ClipHandle& clip : *(*source)->clips) {
    if (!clip->enabled || clip->kind != ClipKind::Transcript) continue;
    if (clip->timelineStart >= hostEnd ||
        clip->timelineStart + clip->timelineDuration <= host->timelineStart) {
      continue;
    }
    if (!PlanTranscriptTitles(*clip, *host, look, opacity, settings, plan.enabled, plan.titles)) {
      return Refusal(u"This conversion exceeds 4096 titles. Convert a shorter host range.");
    }
  }
  if (plan.titles.empty())
    return Refusal(u"No visible caption cues occur inside this clip's range.");
  const auto byStart = [](const Clip& a, const Clip& b) {
    return a.timelineStart < b.timelineStart;
  };
  // Titles come in track and line order, so they are nearly always sorted already; a clip record
  // is large to move about.
  if (!std::is_sorted(plan.titles.begin(), plan.titles.end(), byStart)) {
    std::stable_sort(plan.titles.begin(), plan.titles.end(), byStart);
  }
  for (std::size_t i = 0; i < plan.titles.size(); ++i) {
    const Clip& title = plan.titles[i];
    const bool overlapsPrevious =
        i > 0 && title.timelineStart <
                     plan.titles[i - 1].timelineStart + plan.titles[i - 1].timelineDuration;
    const bool covered = destination != nullptr &&
                         !destination->IsRangeFree(title.timelineStart, title.timelineDuration, 0);
    if (overlapsPrevious || covered) {
      return Refusal(
          u"The converted titles overlap existing content. Choose a free destination track.");
    }
  }
  return plan;
}

std::u16string CheckCaptionEffectToTitles(const Project& project, const Sequence& sequence,
                                          std::uint64_t clipId, std::uint64_t effectId,
                                          std::uint64_t destinationTrackId) {
  return PlanCaptionEffectTitles(project, sequence, clipId, effectId, destinationTrackId).reason;
}

std::unique_ptr<crl::Command<Project>> ConvertCaptionEffectToTitles(
    std::uint64_t sequenceId, std::uint64_t clipId, std::uint64_t effectId,
    std::uint64_t destinationTrackId, std::shared_ptr<std::vector<std::uint64_t>> createdIds) {
  return std::make_unique<SequenceEdit>(
      u"Convert Captions Effect to Titles", sequenceId,
      [clipId, effectId, destinationTrackId, createdIds = std::move(createdIds)](
          Project& project, Sequence& sequence) {
        CaptionTitlesPlan plan =
            PlanCaptionEffectTitles(project, sequence, clipId, effectId, destinationTrackId);
        if (!plan.reason.empty()) return EditResult::Refused;
        std::uint64_t trackId = destinationTrackId;
        if (trackId == 0) {
          Track* added = AddTrackAt(project, sequence, TrackKind::Video, plan.hostTrackIndex + 1);
          if (added == nullptr) return EditResult::Refused;
          added->Detach().name = u"Caption Titles";
          trackId = (*added)->id;
        }
        Track* destination = sequence.MutableTrack(trackId);
        std::vector<std::uint64_t> ids;
        for (Clip& title : plan.titles) {
          title.id = project.NextId();
          ids.push_back(title.id);
          if (!destination->InsertClip(std::move(title))) return EditResult::Refused;
        }
        MutableClipOnUnlockedTrack(sequence, clipId)->FindEffect(effectId)->enabled = false;
        if (createdIds) *createdIds = std::move(ids);
        return EditResult::Applied;
      },
      true);
}

}  // namespace rhv::project::commands
