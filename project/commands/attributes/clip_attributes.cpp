#include "project/commands/attributes/clip_attributes.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::command_detail {

ClipListColorEdit::ClipListColorEdit(std::u16string label, std::uint64_t sequenceId,
                                     std::vector<std::uint64_t> clipIds, Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      clipIds_(std::move(clipIds)) {}

bool ClipListColorEdit::SameTarget(const MergeableSequenceEdit& next) const {
  // A background never folds into a blank colour, nor the other way round.
  if (typeid(next) != typeid(*this)) return false;
  return static_cast<const ClipListColorEdit&>(next).clipIds_ == clipIds_;
}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

std::unique_ptr<crl::Command<Project>> Walk(std::u16string label, std::uint64_t sequenceId,
                                            std::vector<std::uint64_t> clipIds, ClipRule rule,
                                            bool affectsPlayback = true) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [ids = std::move(clipIds), rule = std::move(rule)](Project&, Sequence& sequence) {
        return WalkClips(sequence, ids, rule);
      },
      affectsPlayback);
}

// Exact comparison; a part that is not a number counts as different.
bool SameColor(const crl::Color& a, const crl::Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool FiniteColor(const crl::Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

template <typename Edit>
std::unique_ptr<crl::Command<Project>> ColorWalk(std::u16string label, std::uint64_t sequenceId,
                                                 std::vector<std::uint64_t> clipIds,
                                                 ClipRule rule) {
  if (clipIds.empty()) return nullptr;
  std::vector<std::uint64_t> ids = clipIds;
  return std::make_unique<Edit>(
      std::move(label), sequenceId, std::move(clipIds),
      [ids = std::move(ids), rule = std::move(rule)](Project&, Sequence& sequence) {
        return WalkClips(sequence, ids, rule);
      });
}

}  // namespace

bool IsMediaOrNested(const Clip& clip) {
  return clip.kind == ClipKind::Video || clip.kind == ClipKind::Nested;
}

std::int64_t FreezeHoldSourceTick(const Clip& clip, FreezeHold hold, std::int64_t time) {
  Clip unfrozen = clip;
  unfrozen.freezeFrame = false;
  const std::int64_t start = clip.timelineStart;
  switch (hold) {
    case FreezeHold::ClipIn:
      return unfrozen.SourceTimeAt(start);
    case FreezeHold::ClipOut: {
      const std::int64_t last = CheckedAdd(start, clip.timelineDuration - 1).value_or(start);
      return unfrozen.SourceTimeAt(std::max(start, last));
    }
    case FreezeHold::SourceTime:
      return std::max<std::int64_t>(time, 0);
    default:
      return unfrozen.SourceTimeAt(time);
  }
}

std::unique_ptr<crl::Command<Project>> SetBlendMode(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    BlendMode mode) {
  return Walk(u"Set Blend Mode", sequenceId, std::move(clipIds),
              [mode](const Clip& clip, const ClipEditor& edit) {
                if (clip.opacity.blendMode == mode) return false;
                edit().opacity.blendMode = mode;
                return true;
              });
}

std::unique_ptr<crl::Command<Project>> SetClipLabel(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    int labelColor) {
  return Walk(u"Set Label Color", sequenceId, std::move(clipIds),
              [labelColor](const Clip& clip, const ClipEditor& edit) {
                if (clip.labelColor == labelColor) return false;
                edit().labelColor = labelColor;
                return true;
              });
}

std::unique_ptr<crl::Command<Project>> SetClipName(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   std::u16string name) {
  return Walk(u"Rename Clip", sequenceId, std::move(clipIds),
              [name = std::move(name)](const Clip& clip, const ClipEditor& edit) {
                if (clip.name == name) return false;
                edit().name = name;
                return true;
              });
}

std::unique_ptr<crl::Command<Project>> SetClipEnabled(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      bool enabled) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      enabled ? u"Enable Clip" : u"Disable Clip", sequenceId,
      [ids = std::move(clipIds), enabled](Project&, Sequence& sequence) {
        // Every clip found is on a locked track: say so instead of "nothing to change".
        bool found = false;
        bool anyUnlocked = false;
        for (std::uint64_t id : ids) {
          const Track* track = sequence.FindTrackOfClip(id);
          if (track == nullptr) continue;
          found = true;
          anyUnlocked = anyUnlocked || !(*track)->locked;
        }
        if (found && !anyUnlocked) return EditResult::Refused;
        return WalkClips(sequence, ids, [enabled](const Clip& clip, const ClipEditor& edit) {
          if (clip.enabled == enabled) return false;
          edit().enabled = enabled;
          return true;
        });
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetClipShowBeats(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        bool show) {
  return Walk(
      show ? u"Show Beats" : u"Hide Beats", sequenceId, std::move(clipIds),
      [show](const Clip& clip, const ClipEditor& edit) {
        if (clip.kind != ClipKind::Audio || clip.showBeats == show) return false;
        edit().showBeats = show;
        return true;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> SetScaleFilter(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      ScaleFilter filter) {
  return Walk(u"Set Scale Filter", sequenceId, std::move(clipIds),
              [filter](const Clip& clip, const ClipEditor& edit) {
                if (clip.kind == ClipKind::Title || clip.motion.scaleFilter == filter) {
                  return false;
                }
                edit().motion.scaleFilter = filter;
                return true;
              });
}

std::unique_ptr<crl::Command<Project>> SetScaleMode(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    ScaleMode mode) {
  return Walk(u"Set Scale Mode", sequenceId, std::move(clipIds),
              [mode](const Clip& clip, const ClipEditor& edit) {
                if (clip.kind == ClipKind::Title || clip.motion.scaleMode == mode) return false;
                edit().motion.scaleMode = mode;
                return true;
              });
}

std::unique_ptr<crl::Command<Project>> SetUniformScale(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds,
                                                       bool uniform, std::int64_t time) {
  return Walk(uniform ? u"Link Scale" : u"Unlink Scale", sequenceId, std::move(clipIds),
              [uniform, time](const Clip& clip, const ClipEditor& edit) {
                if (clip.motion.uniformScale == uniform) return false;
                Clip& changed = edit();
                if (!uniform && changed.motion.scaleWidth.keys.empty()) {
                  // The width starts where the linked scale stands at that moment.
                  const std::int64_t local =
                      CheckedSub(time, clip.timelineStart).value_or(time < 0 ? 0 : time);
                  changed.motion.scaleWidth = Curve(clip.motion.scale.ValueAt(local));
                }
                changed.motion.uniformScale = uniform;
                return true;
              });
}

std::unique_ptr<crl::Command<Project>> SetClipBackground(std::uint64_t sequenceId,
                                                         std::vector<std::uint64_t> clipIds,
                                                         crl::Color color) {
  if (!FiniteColor(color)) return nullptr;
  return ColorWalk<command_detail::BackgroundEdit>(
      u"Set Background", sequenceId, std::move(clipIds),
      [color](const Clip& clip, const ClipEditor& edit) {
        if (clip.kind == ClipKind::Title || SameColor(clip.motion.background, color)) {
          return false;
        }
        edit().motion.background = color;
        return true;
      });
}

std::unique_ptr<crl::Command<Project>> SetBlankColor(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     crl::Color color) {
  if (!FiniteColor(color)) return nullptr;
  return ColorWalk<command_detail::BlankColorEdit>(
      u"Set Blank Color", sequenceId, std::move(clipIds),
      [color](const Clip& clip, const ClipEditor& edit) {
        const bool takes = clip.kind == ClipKind::Blank || clip.kind == ClipKind::Visualization;
        if (!takes || SameColor(clip.blankColor, color)) return false;
        edit().blankColor = color;
        return true;
      });
}

std::unique_ptr<crl::Command<Project>> SetClipFreeze(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     FreezeHold hold, std::int64_t time) {
  return Walk(u"Freeze Frame", sequenceId, std::move(clipIds),
              [hold, time](const Clip& clip, const ClipEditor& edit) {
                if (!IsMediaOrNested(clip)) return false;
                const std::int64_t tick = FreezeHoldSourceTick(clip, hold, time);
                if (clip.freezeFrame && clip.freezeSourceTick == tick) return false;
                Clip& changed = edit();
                changed.freezeFrame = true;
                changed.freezeSourceTick = tick;
                return true;
              });
}

std::unique_ptr<crl::Command<Project>> ClearClipFreeze(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds) {
  return Walk(u"Remove Freeze Frame", sequenceId, std::move(clipIds),
              [](const Clip& clip, const ClipEditor& edit) {
                if (!clip.freezeFrame) return false;
                edit().freezeFrame = false;
                return true;
              });
}

}  // namespace rhv::project::commands
