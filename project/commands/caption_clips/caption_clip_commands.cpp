#include "project/commands/caption_clips/caption_clip_commands.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "catalog/caption_styles/caption_layout.h"
#include "catalog/caption_styles/caption_style_presets.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "catalog/music_visualization/visualization_params.h"
#include "platform/time/tick_math.h"
#include "project/captions/caption_clip.h"
#include "project/captions/caption_effect_params.h"
#include "project/captions/caption_style_resolution.h"
#include "project/captions/effect_param_equality.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transcript_outputs/transcript_outputs.h"

namespace rhv::project::commands {

using command_detail::EditResult;
using command_detail::ProjectEdit;
using command_detail::SequenceEdit;

namespace {

// Switches the caption display off when it draws the transcript track that holds the clip: the
// caption clip made from that transcript would show it twice. Source and style stay.
void HideCaptionsShowing(Sequence& sequence, std::uint64_t transcriptClipId) {
  if (!sequence->captions.enabled) return;
  const Track* shown = FindActiveTranscriptTrack(sequence);
  if (shown == nullptr || shown->FindClip(transcriptClipId) == nullptr) return;
  sequence.Detach().captions.enabled = false;
}

constexpr std::int32_t kMaxCaptionAndVisualizationEffects = 4;

std::unique_ptr<crl::Command<Project>> SequenceCommand(std::u16string label,
                                                       std::uint64_t sequenceId,
                                                       SequenceEdit::Mutator mutator) {
  return std::make_unique<SequenceEdit>(std::move(label), sequenceId, std::move(mutator), true);
}

// The effect of a clip on an unlocked track, for change; null when either is missing.
Effect* MutableEffect(Sequence& sequence, std::uint64_t clipId, std::uint64_t effectId) {
  Clip* clip = MutableClipOnUnlockedTrack(sequence, clipId);
  return clip == nullptr ? nullptr : clip->FindEffect(effectId);
}

const Effect* UnlockedEffect(const Sequence& sequence, std::uint64_t clipId,
                             std::uint64_t effectId) {
  const Clip* clip = FindUnlockedClip(sequence, clipId);
  return clip == nullptr ? nullptr : clip->FindEffect(effectId);
}

bool IsCaptionsEffect(const Effect* effect) {
  return effect != nullptr && effect->type == kCaptionsEffectType;
}

// What "Source Track" holds when it reads the track (0: none) of the sequence.
void PointAtTrack(EffectParam& source, const Sequence& sequence, std::uint64_t trackId,
                  std::u16string name) {
  source.reference = trackId;
  source.referenceScope = trackId != 0 ? sequence->id : 0;
  source.text = trackId != 0 ? std::move(name) : std::u16string();
}

bool SameParams(const std::vector<EffectParam>& a, const std::vector<EffectParam>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), EffectParamsEqual);
}

// The end of the caption clip over the transcript clip: the transcript's end, cut at the end of
// the picture and sound, pushed out to the next frame boundary.
std::int64_t CaptionEnd(const Sequence& sequence, const Clip& transcript) {
  std::int64_t end = transcript.timelineStart + transcript.timelineDuration;
  const std::int64_t sequenceEnd = sequence.Duration();
  if (sequenceEnd > 0 && sequenceEnd < end) end = sequenceEnd;
  const crl::Rational rate = sequence->settings.frameRate;
  if (crl::FrameDuration(rate) <= 0) return end;
  return CeilToFrame(end, rate).value_or(end);
}

// The style id the new caption clip uses; nothing when the placement names a style the project
// lacks.
std::optional<std::uint64_t> PlacementStyle(Project& project,
                                            const CaptionClipPlacement& placement) {
  if (placement.style) {
    CaptionStyle style = *placement.style;
    style.id = 0;
    return project.AddCaptionStyle(std::move(style)).id;
  }
  if (placement.styleId != 0 && project.FindCaptionStyle(placement.styleId) == nullptr) {
    return std::nullopt;
  }
  return placement.styleId;
}

Track* PlacementTrack(Project& project, Sequence& sequence, const CaptionClipPlacement& placement,
                      std::int64_t start, std::int64_t end) {
  if (placement.newTrack) return AppendTrack(project, sequence, TrackKind::Video);
  Track* track = sequence.MutableTrack(placement.trackId);
  if (track == nullptr || (*track)->kind != TrackKind::Video || (*track)->locked) return nullptr;
  if (!track->IsRangeFree(start, end - start, 0)) return nullptr;
  return track;
}

EditResult AddCaptionClipTo(Project& project, std::uint64_t sequenceId,
                            std::uint64_t transcriptClipId, const CaptionClipPlacement& placement,
                            const std::shared_ptr<std::uint64_t>& createdId) {
  Sequence* sequence = project.MutableSequence(sequenceId);
  if (sequence == nullptr) return EditResult::Refused;
  const Clip* found = sequence->FindClip(transcriptClipId);
  const Track* transcriptTrack = sequence->FindTrackOfClip(transcriptClipId);
  if (found == nullptr || found->kind != ClipKind::Transcript || transcriptTrack == nullptr) {
    return EditResult::Refused;
  }
  const Clip transcript = *found;
  const bool transcriptUnlocked = !(*transcriptTrack)->locked;

  const crl::Rational rate = (*sequence)->settings.frameRate;
  const std::int64_t start = FrameFloor(transcript.timelineStart, rate);
  const std::int64_t end = CaptionEnd(*sequence, transcript);
  if (end <= start) return EditResult::Refused;

  const std::optional<std::uint64_t> styleId = PlacementStyle(project, placement);
  if (!styleId) return EditResult::Refused;
  sequence = project.MutableSequence(sequenceId);
  Track* target = PlacementTrack(project, *sequence, placement, start, end);
  if (target == nullptr) return EditResult::Refused;
  const std::uint64_t targetId = (*target)->id;

  Clip caption;
  caption.id = project.NextId();
  caption.kind = ClipKind::Caption;
  caption.name = u"Captions";
  caption.caption.transcriptClip = transcriptClipId;
  caption.caption.style = *styleId;
  caption.timelineStart = start;
  caption.timelineDuration = end - start;
  caption.sourceIn = 0;
  caption.sourceOut = end - start;
  caption.motion.Reset((*sequence)->settings.width, (*sequence)->settings.height);

  // A locked transcript may not change, so it cannot join a link group.
  if (transcriptUnlocked) {
    std::uint64_t link = transcript.linkGroupId;
    if (link == 0) {
      link = project.NextId();
      sequence->MutableClip(transcriptClipId)->linkGroupId = link;
    }
    caption.linkGroupId = link;
  }
  HideCaptionsShowing(*sequence, transcriptClipId);

  const std::uint64_t newId = caption.id;
  if (!sequence->MutableTrack(targetId)->InsertClip(std::move(caption))) {
    return EditResult::Refused;
  }
  if (createdId) *createdId = newId;
  project.SetModified(true);
  return EditResult::Applied;
}

// Every target checked before any changes: one bad target refuses them all.
bool TargetsUsable(const Sequence& sequence, const std::vector<CaptionEffectTarget>& targets) {
  std::unordered_set<std::uint64_t> seen;
  for (const CaptionEffectTarget& target : targets) {
    const Clip* clip = FindUnlockedClip(sequence, target.clipId);
    if (clip == nullptr || !CanHostCaptionEffect(*clip)) return false;
    if (!seen.insert(target.clipId).second) return false;
    if (target.effectId != 0) {
      if (!IsCaptionsEffect(clip->FindEffect(target.effectId))) return false;
      continue;
    }
    // A new effect starts with no source, so it cannot keep one.
    if (target.keepSource) return false;
    const auto drawn =
        std::count_if(clip->effects.begin(), clip->effects.end(), [](const Effect& e) {
          return e.type == kCaptionsEffectType || e.type == kMusicVisualizationEffectType;
        });
    if (drawn >= kMaxCaptionAndVisualizationEffects) return false;
  }
  return true;
}

}  // namespace

const Clip* CaptionClipTranscript(const Sequence& sequence, const Clip& clip) {
  if (clip.kind != ClipKind::Caption) return nullptr;
  const Clip* transcript = sequence.FindClip(clip.caption.transcriptClip);
  return transcript != nullptr && transcript->kind == ClipKind::Transcript ? transcript : nullptr;
}

Clip* MutableClipOnUnlockedTrack(Sequence& sequence, std::uint64_t clipId) {
  if (FindUnlockedClip(sequence, clipId) == nullptr) return nullptr;
  return FindEditableClip(sequence, clipId).clip;
}

std::unique_ptr<crl::Command<Project>> AddCaptionClip(std::uint64_t sequenceId,
                                                      std::uint64_t transcriptClipId,
                                                      CaptionClipPlacement placement,
                                                      std::shared_ptr<std::uint64_t> createdId) {
  if (sequenceId == 0 || transcriptClipId == 0) return nullptr;
  return std::make_unique<ProjectEdit>(
      u"Add Captions",
      [sequenceId, transcriptClipId, placement = std::move(placement),
       createdId = std::move(createdId)](Project& project) {
        return AddCaptionClipTo(project, sequenceId, transcriptClipId, placement, createdId);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> ApplyCaptionEffects(
    std::uint64_t sequenceId, std::vector<CaptionEffectTarget> targets, std::uint64_t sourceTrackId,
    CaptionStyle style, TranscriptRules rules, AppliedCaptionTargets applied) {
  if (sequenceId == 0 || targets.empty()) return nullptr;
  NormalizeCaptionStyle(&style);
  return SequenceCommand(
      u"Apply Captions", sequenceId,
      [targets = std::move(targets), sourceTrackId, style = std::move(style), rules,
       applied = std::move(applied)](Project& project, Sequence& sequence) {
        std::u16string sourceName;
        const bool readsSource = std::any_of(targets.begin(), targets.end(),
                                             [](const auto& t) { return !t.keepSource; });
        if (readsSource && sourceTrackId != 0) {
          const Track* source = sequence.FindTrack(sourceTrackId);
          if (source == nullptr || (*source)->kind != TrackKind::Transcript) {
            return EditResult::Refused;
          }
          sourceName = (*source)->name;
        }
        if (!TargetsUsable(sequence, targets)) return EditResult::Refused;

        bool changed = false;
        std::vector<CaptionEffectTarget> done;
        for (const CaptionEffectTarget& target : targets) {
          Clip* clip = MutableClipOnUnlockedTrack(sequence, target.clipId);
          std::uint64_t effectId = target.effectId;
          if (effectId == 0) {
            effectId = project.NextId();
            InsertEffectInStageOrder(clip->effects, MakeEffect(kCaptionsEffectType, effectId));
            changed = true;
          }
          Effect& effect = *clip->FindEffect(effectId);
          const std::vector<EffectParam> before = effect.params;
          ApplyCaptionStyle(effect, style, rules);
          if (!target.keepSource) {
            if (EffectParam* source = effect.FindParam(u"Source Track")) {
              PointAtTrack(*source, sequence, sourceTrackId, sourceName);
            }
          }
          changed = changed || !SameParams(before, effect.params);
          done.push_back({target.clipId, effectId, target.keepSource});
        }
        if (applied) *applied = std::move(done);
        return changed ? EditResult::Applied : EditResult::NothingToChange;
      });
}

std::unique_ptr<crl::Command<Project>> SetCaptionClipSource(std::uint64_t sequenceId,
                                                            std::uint64_t captionClipId,
                                                            std::uint64_t transcriptClipId) {
  if (sequenceId == 0 || captionClipId == 0 || transcriptClipId == 0) return nullptr;
  return SequenceCommand(
      u"Caption Source", sequenceId,
      [captionClipId, transcriptClipId](Project&, Sequence& sequence) {
        // The transcript is only read, so it may lie on a locked track.
        const Clip* transcript = sequence.FindClip(transcriptClipId);
        const Clip* caption = FindUnlockedClip(sequence, captionClipId);
        if (transcript == nullptr || transcript->kind != ClipKind::Transcript ||
            caption == nullptr || caption->kind != ClipKind::Caption) {
          return EditResult::Refused;
        }
        if (caption->caption.transcriptClip == transcriptClipId) {
          return EditResult::NothingToChange;
        }
        MutableClipOnUnlockedTrack(sequence, captionClipId)->caption.transcriptClip =
            transcriptClipId;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetCaptionClipStyle(std::uint64_t sequenceId,
                                                           std::uint64_t captionClipId,
                                                           std::uint64_t styleId) {
  if (sequenceId == 0 || captionClipId == 0) return nullptr;
  return SequenceCommand(
      u"Caption Style", sequenceId, [captionClipId, styleId](Project& project, Sequence& sequence) {
        if (styleId != 0 && project.FindCaptionStyle(styleId) == nullptr) {
          return EditResult::Refused;
        }
        const Clip* caption = FindUnlockedClip(sequence, captionClipId);
        if (caption == nullptr || caption->kind != ClipKind::Caption) return EditResult::Refused;
        if (caption->caption.style == styleId) return EditResult::NothingToChange;
        MutableClipOnUnlockedTrack(sequence, captionClipId)->caption.style = styleId;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetCaptionEffectSource(std::uint64_t sequenceId,
                                                              std::uint64_t clipId,
                                                              std::uint64_t effectId,
                                                              std::uint64_t trackId) {
  return SequenceCommand(u"Set Captions Source Track", sequenceId,
                         [clipId, effectId, trackId](Project&, Sequence& sequence) {
                           std::u16string name;
                           if (trackId != 0) {
                             const Track* track = sequence.FindTrack(trackId);
                             if (track == nullptr || (*track)->kind != TrackKind::Transcript) {
                               return EditResult::Refused;
                             }
                             name = (*track)->name;
                           }
                           const Effect* found = UnlockedEffect(sequence, clipId, effectId);
                           if (!IsCaptionsEffect(found)) return EditResult::Refused;
                           const EffectParam* current = found->FindParam(u"Source Track");
                           if (current == nullptr) return EditResult::Refused;
                           EffectParam updated = *current;
                           PointAtTrack(updated, sequence, trackId, std::move(name));
                           if (EffectParamsEqual(updated, *current))
                             return EditResult::NothingToChange;
                           *MutableEffect(sequence, clipId, effectId)->FindParam(u"Source Track") =
                               std::move(updated);
                           return EditResult::Applied;
                         });
}

std::unique_ptr<crl::Command<Project>> SetCaptionEffectFontMedia(std::uint64_t sequenceId,
                                                                 std::uint64_t clipId,
                                                                 std::uint64_t effectId,
                                                                 std::uint64_t mediaId) {
  return SequenceCommand(
      u"Set Caption Font", sequenceId,
      [clipId, effectId, mediaId](Project& project, Sequence& sequence) {
        if (mediaId != 0) {
          const MediaItem* media = project.FindMedia(mediaId);
          if (media == nullptr || media->fontFamilies.empty()) return EditResult::Refused;
        }
        const Effect* found = UnlockedEffect(sequence, clipId, effectId);
        if (!IsCaptionsEffect(found)) return EditResult::Refused;
        const EffectParam* current = found->FindParam(u"Font Media");
        if (current == nullptr) return EditResult::Refused;
        if (current->reference == mediaId) return EditResult::NothingToChange;
        MutableEffect(sequence, clipId, effectId)->FindParam(u"Font Media")->reference = mediaId;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetEffectAnimationValue(std::uint64_t sequenceId,
                                                               std::uint64_t clipId,
                                                               std::uint64_t effectId,
                                                               TitleAnimation animation) {
  // Captions cannot scroll a line, so a Marquee is stored as no animation, as a style's is.
  if (animation.preset == TitleAnimationType::Marquee) {
    animation.preset = TitleAnimationType::Still;
    animation.enabled = false;
  }
  auto value = std::make_shared<const TitleAnimation>(std::move(animation));
  return SequenceCommand(
      u"Set Caption Animation", sequenceId,
      [clipId, effectId, value = std::move(value)](Project&, Sequence& sequence) {
        const Effect* found = UnlockedEffect(sequence, clipId, effectId);
        const EffectParam* current = found == nullptr ? nullptr : found->FindParam(u"Animation");
        if (current == nullptr || current->kind != EffectParamKind::Animation) {
          return EditResult::Refused;
        }
        if (EffectParamAnimationsEqual(current->animation, value)) {
          return EditResult::NothingToChange;
        }
        // Its own copy: the command's value must not be shared with a document it may outlive.
        MutableEffect(sequence, clipId, effectId)->FindParam(u"Animation")->animation =
            std::make_shared<const TitleAnimation>(*value);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetEffectText(std::uint64_t sequenceId, std::uint64_t clipId,
                                                     std::uint64_t effectId,
                                                     std::u16string parameterName,
                                                     std::u16string text) {
  if (text.size() > kMaxEffectTextLength) return nullptr;
  std::u16string label = u"Set " + parameterName;
  return SequenceCommand(
      std::move(label), sequenceId,
      [clipId, effectId, name = std::move(parameterName), text = std::move(text)](
          Project&, Sequence& sequence) {
        const Effect* found = UnlockedEffect(sequence, clipId, effectId);
        const EffectParam* current =
            found == nullptr ? nullptr : FindEffectParam(found->params, name);
        if (current == nullptr || current->kind != EffectParamKind::Text) {
          return EditResult::Refused;
        }
        // A font needs a name; an empty one would draw nothing.
        if (current->name == u"Font" && text.empty()) return EditResult::Refused;
        if (current->text == text) return EditResult::NothingToChange;
        FindEffectParam(MutableEffect(sequence, clipId, effectId)->params, name)->text = text;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> ConvertCaptionClipToTitles(std::uint64_t sequenceId,
                                                                  std::uint64_t captionClipId) {
  if (sequenceId == 0 || captionClipId == 0) return nullptr;
  return SequenceCommand(
      u"Convert to Title Clips", sequenceId, [captionClipId](Project& project, Sequence& sequence) {
        const Clip* found = FindUnlockedClip(sequence, captionClipId);
        if (found == nullptr) return EditResult::Refused;
        const Clip caption = *found;
        const Clip* transcript = CaptionClipTranscript(sequence, caption);
        if (transcript == nullptr) return EditResult::Refused;
        const std::int64_t start = std::max(caption.timelineStart, transcript->timelineStart);
        const std::int64_t end = std::min(caption.timelineStart + caption.timelineDuration,
                                          transcript->timelineStart + transcript->timelineDuration);
        if (start >= end) return EditResult::Refused;
        const std::uint64_t transcriptId = transcript->id;

        const CaptionStyle* named = project.FindCaptionStyle(caption.caption.style);
        const CaptionStyle& style =
            named != nullptr ? *named : ResolveCaptionStyle(project, sequence);
        const SequenceSettings& settings = sequence->settings;
        const TitleText titleTemplate =
            MakeCaptionTitleText(style, u"Caption", settings.width, settings.height);

        Track* track = sequence.MutableTrackOfClip(captionClipId);
        const std::uint64_t trackId = (*track)->id;
        if (!track->RemoveClip(captionClipId)) return EditResult::Refused;
        return MakeTitlesFromTranscriptRange(project, sequence, transcriptId, trackId,
                                             titleTemplate, start, end, caption.enabled)
                   ? EditResult::Applied
                   : EditResult::Refused;
      });
}

}  // namespace rhv::project::commands
