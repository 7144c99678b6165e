#include "project/commands/caption_styles/caption_style_commands.h"

#include <utility>

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

bool SamePlacement(const CaptionPlacement& a, const CaptionPlacement& b) {
  return a.anchor == b.anchor && a.marginFraction == b.marginFraction &&
         a.sideMarginFraction == b.sideMarginFraction && a.widthFraction == b.widthFraction &&
         a.heightFraction == b.heightFraction && a.customX == b.customX && a.customY == b.customY;
}

bool SameStyle(const CaptionStyle& a, const CaptionStyle& b) {
  return a.id == b.id && a.name == b.name && a.builtIn == b.builtIn && a.look == b.look &&
         a.fontSizeFraction == b.fontSizeFraction && a.opacity == b.opacity &&
         SamePlacement(a.placement, b.placement) && a.highlight == b.highlight &&
         a.window == b.window && a.runWords == b.runWords && a.textCase == b.textCase;
}

std::u16string PresetLabel(CaptionStylePreset preset) {
  return u"Caption Style: " + std::u16string(CaptionStylePresetName(preset));
}

// The style a preset stands for in this project, added when it must be.
std::uint64_t PresetStyleId(Project& project, CaptionStylePreset preset) {
  const std::u16string name(CaptionStylePresetName(preset));
  if (const std::uint64_t found = FindCaptionStyleByName(project, name)) return found;
  if (preset == CaptionStylePreset{0}) return 0;
  CaptionStyle style = MakeCaptionStylePreset(preset);
  style.id = 0;
  return project.AddCaptionStyle(std::move(style)).id;
}

void SetStyleOf(Sequence& sequence, std::uint64_t styleId) {
  sequence.Detach().captions.style = styleId;
}

bool ValidRules(const TranscriptRules& r) {
  return r.charsPerLine >= 1 && r.maxLines >= 1 && r.minDuration > 0 &&
         r.maxDuration >= r.minDuration && r.minGap >= 0 && r.charsPerSecond > 0;
}

}  // namespace

CaptionStyleEdit::CaptionStyleEdit(std::u16string label, std::uint64_t sequenceId,
                                   CaptionStyleField field, Mutator mutator)
    : ProjectEdit(std::move(label), std::move(mutator), true),
      sequenceId_(sequenceId),
      field_(field) {}

CaptionStyleEdit::~CaptionStyleEdit() = default;

bool CaptionStyleEdit::MergeWith(const crl::Command<Project>& next) {
  const auto* other = dynamic_cast<const CaptionStyleEdit*>(&next);
  if (other == nullptr || other->sequenceId_ != sequenceId_ || other->field_ != field_) {
    return false;
  }
  after_ = other->after_;
  appliedOnce_ = true;
  return true;
}

std::uint64_t FindCaptionStyleByName(const Project& project, std::u16string_view name) {
  for (const CaptionStyle& style : project.captionStyles()) {
    if (style.name == name) return style.id;
  }
  return 0;
}

std::unique_ptr<crl::Command<Project>> EditCaptionStyle(std::uint64_t sequenceId,
                                                        std::u16string label,
                                                        CaptionStyleField field,
                                                        CaptionStyleChange change) {
  if (label.empty()) label = u"Caption Style";
  return std::make_unique<CaptionStyleEdit>(
      std::move(label), sequenceId, field,
      [sequenceId, change = std::move(change)](Project& project) {
        if (!change || project.FindSequence(sequenceId) == nullptr) return EditResult::Refused;
        std::uint64_t styleId = (*project.FindSequence(sequenceId))->captions.style;
        if (styleId == 0 || project.FindCaptionStyle(styleId) == nullptr) {
          styleId = FindCaptionStyleByName(project, DefaultCaptionStyle().name);
          if (styleId == 0) {
            CaptionStyle copy = DefaultCaptionStyle();
            copy.id = 0;
            styleId = project.AddCaptionStyle(std::move(copy)).id;
          }
          SetStyleOf(*project.MutableSequence(sequenceId), styleId);
        }
        CaptionStyle& style = *project.MutableCaptionStyle(styleId);
        const CaptionStyle before = style;
        change(style);
        NormalizeCaptionStyle(&style);
        style.id = before.id;
        style.name = before.name;
        style.builtIn = false;
        if (SameStyle(style, before)) return EditResult::NothingToChange;
        project.SetModified(true);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> EditCaptionStyle(std::uint64_t sequenceId,
                                                        std::u16string label,
                                                        CaptionStyleChange change) {
  return EditCaptionStyle(sequenceId, std::move(label), CaptionStyleField::Other,
                          std::move(change));
}

std::unique_ptr<crl::Command<Project>> UseCaptionStylePreset(std::uint64_t sequenceId,
                                                             CaptionStylePreset preset) {
  return std::make_unique<command_detail::ProjectEdit>(
      PresetLabel(preset),
      [sequenceId, preset](Project& project) {
        if (project.FindSequence(sequenceId) == nullptr) return EditResult::Refused;
        const std::uint64_t styleId = PresetStyleId(project, preset);
        if ((*project.FindSequence(sequenceId))->captions.style == styleId) {
          return EditResult::NothingToChange;
        }
        SetStyleOf(*project.MutableSequence(sequenceId), styleId);
        project.SetModified(true);
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> UseCaptionStylePreset(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             CaptionStylePreset preset) {
  return std::make_unique<command_detail::ProjectEdit>(
      PresetLabel(preset),
      [sequenceId, clipId, preset](Project& project) {
        const Sequence* sequence = project.FindSequence(sequenceId);
        if (sequence == nullptr) return EditResult::Refused;
        const Track* track = sequence->FindTrackOfClip(clipId);
        const Clip* clip = sequence->FindClip(clipId);
        if (track == nullptr || clip == nullptr || (*track)->locked ||
            clip->kind != ClipKind::Caption) {
          return EditResult::Refused;
        }
        const std::uint64_t styleId = PresetStyleId(project, preset);
        if (project.FindSequence(sequenceId)->FindClip(clipId)->caption.style == styleId) {
          return EditResult::NothingToChange;
        }
        project.MutableSequence(sequenceId)->MutableClip(clipId)->caption.style = styleId;
        project.SetModified(true);
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetSequenceCaptionStyle(std::uint64_t sequenceId,
                                                               std::uint64_t styleId) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Caption Style", sequenceId,
      [styleId](Project& project, Sequence& sequence) {
        if (styleId != 0 && project.FindCaptionStyle(styleId) == nullptr) {
          return EditResult::Refused;
        }
        if (sequence->captions.style == styleId) return EditResult::NothingToChange;
        SetStyleOf(sequence, styleId);
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetSequenceCaptions(std::uint64_t sequenceId,
                                                           SequenceCaptions captions) {
  return std::make_unique<command_detail::SequenceEdit>(
      captions.enabled ? u"Show Captions" : u"Hide Captions", sequenceId,
      [captions](Project& project, Sequence& sequence) mutable {
        const Track* source = sequence.FindTrack(captions.sourceTrack);
        if (source == nullptr || (*source)->kind != TrackKind::Transcript) captions.sourceTrack = 0;
        if (project.FindCaptionStyle(captions.style) == nullptr) captions.style = 0;
        if (sequence->captions == captions) return EditResult::NothingToChange;
        sequence.Detach().captions = captions;
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetSequenceReadingRules(
    std::uint64_t sequenceId, std::optional<TranscriptRules> rules) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Reading Rules", sequenceId,
      [rules](Project&, Sequence& sequence) {
        if (rules && !ValidRules(*rules)) return EditResult::Refused;
        if (sequence->readingRules == rules) return EditResult::NothingToChange;
        sequence.Detach().readingRules = rules;
        return EditResult::Applied;
      },
      true);
}

}  // namespace rhv::project::commands
