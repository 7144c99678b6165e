#include "project/commands/titles/title_commands.h"

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>

#include "catalog/caption_styles/caption_layout.h"
#include "platform/time/rational.h"
#include "project/captions/caption_style_resolution.h"
#include "project/commands/common/command_support.h"

namespace rhv::project::command_detail {

TitleEdit::TitleEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t titleClipId,
                     TitleEditKind kind, Mutator mutator, std::int32_t animationField)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      titleClipId_(titleClipId),
      kind_(kind),
      animationField_(animationField) {}

TitleEdit::~TitleEdit() = default;

bool TitleEdit::SameTarget(const MergeableSequenceEdit& next) const {
  if (typeid(next) != typeid(*this)) return false;
  const auto& same = static_cast<const TitleEdit&>(next);
  return same.titleClipId_ == titleClipId_ && same.kind_ == kind_ &&
         same.animationField_ == animationField_;
}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using command_detail::SequenceEdit;
using command_detail::TitleEdit;
using command_detail::TitleEditKind;

constexpr std::int64_t kDefaultTitleLength = 5 * crl::kTicksPerSecond;

std::u16string TitleName(const std::u16string& text) {
  return text.empty() ? std::u16string(u"Title") : text;
}

bool HasFrameGrid(crl::Rational rate) {
  return rate.num != 0 && rate.den != 0;
}

// The title clip with the id for change: on an unlocked track and of kind title.
Clip* FindEditableTitle(Sequence& sequence, std::uint64_t clipId) {
  const EditableClip found = FindEditableClip(sequence, clipId);
  return found && found.clip->kind == ClipKind::Title ? found.clip : nullptr;
}

EditResult PlaceTitleClip(Project& project, Sequence& sequence, std::uint64_t trackId, Clip clip) {
  const crl::Rational rate = sequence->settings.frameRate;
  if (trackId != 0) {
    Track* track = sequence.MutableTrack(trackId);
    if (track == nullptr || (*track)->kind != TrackKind::Video || (*track)->locked) {
      return EditResult::Refused;
    }
    // The id goes to the right-hand piece of a clip the title splits in two.
    const std::uint64_t pieceId = project.NextId();
    return track->PlaceClipOverwriting(std::move(clip), pieceId, rate) ? EditResult::Applied
                                                                       : EditResult::Refused;
  }
  Track* track = FindTrackAbove(project, sequence, clip.timelineStart, clip.timelineDuration);
  return track != nullptr && track->InsertClip(std::move(clip)) ? EditResult::Applied
                                                                : EditResult::Refused;
}

using TitleMaker = std::function<TitleText(const Sequence&)>;

std::unique_ptr<crl::Command<Project>> AddTitleEdit(std::uint64_t sequenceId, std::uint64_t trackId,
                                                    std::int64_t start, std::int64_t duration,
                                                    std::u16string name, TitleMaker make,
                                                    NewClipId newClipId) {
  return std::make_unique<SequenceEdit>(
      u"Add Title", sequenceId,
      [=, name = TitleName(name), make = std::move(make), newClipId = std::move(newClipId)](
          Project& project, Sequence& sequence) {
        const crl::Rational rate = sequence->settings.frameRate;
        Clip clip;
        clip.id = project.NextId();
        clip.kind = ClipKind::Title;
        clip.name = name;
        clip.title = make(sequence);
        clip.motion.Reset(sequence->settings.width, sequence->settings.height);
        clip.sourceIn = 0;
        clip.sourceOut = duration > 0 ? duration : kDefaultTitleLength;
        clip.timelineStart = FrameFloor(std::max<std::int64_t>(start, 0), rate);
        clip.UpdateTimelineDuration(rate);
        if (clip.timelineDuration <= 0) return EditResult::Refused;
        const std::uint64_t id = clip.id;
        const EditResult placed = PlaceTitleClip(project, sequence, trackId, std::move(clip));
        if (placed == EditResult::Applied && newClipId) *newClipId = id;
        return placed;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> TitleChange(std::u16string label, std::uint64_t sequenceId,
                                                   std::uint64_t clipId, TitleEditKind kind,
                                                   std::int32_t field,
                                                   std::function<EditResult(Clip&)> change) {
  return std::make_unique<TitleEdit>(
      std::move(label), sequenceId, clipId, kind,
      [clipId, change = std::move(change)](Project&, Sequence& sequence) {
        Clip* title = FindEditableTitle(sequence, clipId);
        return title != nullptr ? change(*title) : EditResult::Refused;
      },
      field);
}

}  // namespace

std::unique_ptr<crl::Command<Project>> AddTitle(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t start, std::int64_t duration,
                                                TitleText title, NewClipId newClipId) {
  std::u16string name = title.text;
  return AddTitleEdit(
      sequenceId, trackId, start, duration, std::move(name),
      [title = std::move(title)](const Sequence&) { return title; }, std::move(newClipId));
}

std::unique_ptr<crl::Command<Project>> AddTitle(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t start, std::int64_t duration,
                                                TitlePreset preset, std::u16string text,
                                                NewClipId newClipId) {
  return AddTitleEdit(
      sequenceId, trackId, start, duration, text,
      [preset, text](const Sequence& sequence) {
        return MakeTitleText(preset, sequence->settings.width, sequence->settings.height, text);
      },
      std::move(newClipId));
}

std::unique_ptr<crl::Command<Project>> ApplyCaptionStyleToTitles(
    std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds) {
  const std::size_t count = clipIds.size();
  const std::string digits = std::to_string(count);
  std::u16string label = u"Apply Caption Style to " + std::u16string(digits.begin(), digits.end());
  label += count == 1 ? u" Title" : u" Titles";
  return std::make_unique<SequenceEdit>(
      std::move(label), sequenceId,
      [clipIds = std::move(clipIds)](Project& project, Sequence& sequence) {
        // A copy: the style lives in the project, which the loop below may detach.
        const CaptionStyle style = ResolveCaptionStyle(project, sequence);
        const std::int32_t width = sequence->settings.width;
        const std::int32_t height = sequence->settings.height;
        bool changed = false;
        bool missing = false;
        for (const std::uint64_t id : clipIds) {
          const Clip* clip = FindUnlockedClip(sequence, id);
          if (clip == nullptr) {
            missing = true;
            continue;
          }
          if (clip->kind != ClipKind::Title) continue;
          TitleText restyled = MakeCaptionTitleText(style, clip->title.text, width, height);
          if (restyled == clip->title) continue;
          FindEditableClip(sequence, id).clip->title = std::move(restyled);
          changed = true;
        }
        if (changed) return EditResult::Applied;
        return missing ? EditResult::Refused : EditResult::NothingToChange;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetTitleAnimation(std::uint64_t sequenceId,
                                                         std::uint64_t clipId,
                                                         TitleAnimation animation,
                                                         TitleAnimationEditField field) {
  return TitleChange(u"Edit Title Animation", sequenceId, clipId, TitleEditKind::Animation, field,
                     [animation = std::move(animation)](Clip& title) {
                       if (title.title.animation == animation) return EditResult::NothingToChange;
                       title.title.animation = animation;
                       return EditResult::Applied;
                     });
}

std::unique_ptr<crl::Command<Project>> SetTitleStyle(std::uint64_t sequenceId, std::uint64_t clipId,
                                                     TitleText style) {
  return TitleChange(u"Edit Title Style", sequenceId, clipId, TitleEditKind::Style, 0,
                     [style = std::move(style)](Clip& title) {
                       TitleText restyled = style;
                       restyled.text = title.title.text;
                       if (restyled == title.title) return EditResult::NothingToChange;
                       title.title = std::move(restyled);
                       return EditResult::Applied;
                     });
}

std::unique_ptr<crl::Command<Project>> SetTitleText(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    std::u16string text) {
  return TitleChange(u"Edit Title Text", sequenceId, clipId, TitleEditKind::Text, 0,
                     [text = std::move(text)](Clip& title) {
                       std::u16string name = TitleName(text);
                       if (title.title.text == text && title.name == name) {
                         return EditResult::NothingToChange;
                       }
                       title.title.text = text;
                       title.name = std::move(name);
                       return EditResult::Applied;
                     });
}

std::unique_ptr<crl::Command<Project>> UpdateTitle(std::uint64_t sequenceId, std::uint64_t clipId,
                                                   std::int64_t duration, TitleText title) {
  if (sequenceId == 0 || clipId == 0 || duration <= 0) return nullptr;
  return std::make_unique<SequenceEdit>(
      u"Edit Title", sequenceId,
      [clipId, duration, title = std::move(title)](Project&, Sequence& sequence) {
        Clip* clip = FindEditableTitle(sequence, clipId);
        if (clip == nullptr) return EditResult::Refused;
        const crl::Rational rate = sequence->settings.frameRate;
        const std::int64_t length = FrameFloor(duration, rate);
        if (!HasFrameGrid(rate) || length <= 0) return EditResult::Refused;
        std::u16string name = TitleName(title.text);
        if (clip->title == title && clip->name == name && clip->timelineDuration == length) {
          return EditResult::NothingToChange;
        }
        clip->name = std::move(name);
        clip->title = title;
        if (length == clip->timelineDuration) return EditResult::Applied;
        const std::int64_t sourceLength = clip->SourceLengthForDuration(length, rate);
        if (sourceLength == 0) return EditResult::Refused;
        clip->sourceIn = 0;
        clip->sourceOut = sourceLength;
        clip->UpdateTimelineDuration(rate);
        return clip->timelineDuration > 0 ? EditResult::Applied : EditResult::Refused;
      },
      true);
}

}  // namespace rhv::project::commands
