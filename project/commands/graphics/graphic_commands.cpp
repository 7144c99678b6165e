#include "project/commands/graphics/graphic_commands.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/graphic_sounds/graphic_sound_sync.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using command_detail::FindGraphicParameter;
using command_detail::HostedSoundOnLockedTrack;
using command_detail::IsSoundParameter;
using command_detail::ProjectEdit;
using command_detail::SequenceEdit;
using command_detail::SyncGraphicSounds;

bool SameColor(const GraphicColor& a, const GraphicColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

bool SameValue(const GraphicParameterValue& a, const GraphicParameterValue& b) {
  return a.type == b.type && a.text == b.text && a.number == b.number &&
         SameColor(a.color, b.color) && a.toggle == b.toggle && a.choice == b.choice &&
         a.x == b.x && a.y == b.y && a.sound == b.sound && a.mediaId == b.mediaId &&
         a.sourceIn == b.sourceIn && a.sourceOut == b.sourceOut;
}

// A graphic an edit may change, with its package and the parameter it addresses.
struct EditableGraphic {
  Clip* clip = nullptr;
  const GraphicDefinition* definition = nullptr;
  const GraphicParameter* parameter = nullptr;

  explicit operator bool() const { return parameter != nullptr; }
};

EditableGraphic FindEditableGraphic(const Project& project, Sequence& sequence,
                                    std::uint64_t clipId, const std::string& parameterId) {
  const EditableClip found = FindEditableClip(sequence, clipId);
  if (!found || found.clip->kind != ClipKind::Graphic) return {};
  const GraphicDefinition* definition =
      project.FindGraphicDefinition(found.clip->graphic.definitionId);
  if (definition == nullptr) return {};
  return {found.clip, definition, FindGraphicParameter(*definition, parameterId)};
}

GraphicParameterOverride* FindOverride(GraphicInstance& instance, const std::string& id) {
  for (GraphicParameterOverride& override : instance.overrides) {
    if (override.parameterId == id) return &override;
  }
  return nullptr;
}

// Gives the graphic the value of the parameter as its own; nothing to change when it has it.
EditResult StoreOverride(Clip& clip, const GraphicDefinition& definition,
                         const std::string& parameterId, const GraphicParameterValue& value) {
  GraphicInstance instance = clip.graphic;
  if (GraphicParameterOverride* present = FindOverride(instance, parameterId)) {
    if (SameValue(present->value, value)) return EditResult::NothingToChange;
    present->value = value;
  } else {
    instance.overrides.push_back({parameterId, value});
  }
  if (!definition.ValidateInstance(instance)) return EditResult::Refused;
  clip.graphic = std::move(instance);
  return EditResult::Applied;
}

// A change of a parameter that decides the sounds must be able to re-create every sound clip.
bool SoundsLocked(const Sequence& sequence, const EditableGraphic& graphic) {
  return IsSoundParameter(*graphic.definition, *graphic.parameter) &&
         HostedSoundOnLockedTrack(sequence, graphic.clip->id);
}

void SyncIfSound(Project& project, Sequence& sequence, const EditableGraphic& graphic) {
  if (IsSoundParameter(*graphic.definition, *graphic.parameter)) {
    SyncGraphicSounds(project, sequence, graphic.clip->id);
  }
}

std::unique_ptr<crl::Command<Project>> SlotEdit(std::u16string label, std::uint64_t sequenceId,
                                                std::uint64_t clipId, std::string slotId,
                                                MediaFill fill) {
  return std::make_unique<SequenceEdit>(
      std::move(label), sequenceId,
      [clipId, slotId = std::move(slotId), fill](Project& project, Sequence& sequence) {
        const EditableGraphic graphic = FindEditableGraphic(project, sequence, clipId, slotId);
        if (!graphic || graphic.parameter->type != GraphicParameterKind::Media) {
          return EditResult::Refused;
        }
        if (fill.mediaId != 0) {
          const MediaItem* media = project.FindMedia(fill.mediaId);
          if (media == nullptr || media->videoStreams <= 0) return EditResult::Refused;
        }
        GraphicParameterValue value = graphic.parameter->defaultValue;
        value.type = GraphicParameterKind::Media;
        value.mediaId = fill.mediaId;
        value.sourceIn = fill.sourceIn;
        value.sourceOut = fill.sourceOut;
        return StoreOverride(*graphic.clip, *graphic.definition, slotId, value);
      },
      true);
}

}  // namespace

GraphicParameterEdit::GraphicParameterEdit(std::u16string label, std::uint64_t sequenceId,
                                           std::uint64_t clipId, std::string parameterId,
                                           Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      clipId_(clipId),
      parameterId_(std::move(parameterId)) {}

GraphicParameterEdit::~GraphicParameterEdit() = default;

bool GraphicParameterEdit::SameTarget(const MergeableSequenceEdit& next) const {
  if (typeid(next) != typeid(*this)) return false;
  const auto& same = static_cast<const GraphicParameterEdit&>(next);
  return same.clipId_ == clipId_ && same.parameterId_ == parameterId_;
}

GraphicSoundParameterEdit::GraphicSoundParameterEdit(std::u16string label, std::uint64_t sequenceId,
                                                     std::uint64_t clipId, std::string parameterId,
                                                     Mutator mutator)
    : ProjectEdit(std::move(label), std::move(mutator), true),
      sequenceId_(sequenceId),
      clipId_(clipId),
      parameterId_(std::move(parameterId)) {}

GraphicSoundParameterEdit::~GraphicSoundParameterEdit() = default;

bool GraphicSoundParameterEdit::MergeWith(const crl::Command<Project>& other) {
  const auto* next = dynamic_cast<const GraphicSoundParameterEdit*>(&other);
  if (next == nullptr || !appliedOnce_ || !next->appliedOnce_) return false;
  if (next->sequenceId_ != sequenceId_ || next->clipId_ != clipId_ ||
      next->parameterId_ != parameterId_) {
    return false;
  }
  after_ = next->after_;
  return true;
}

DeferredGraphicParameterEdit::DeferredGraphicParameterEdit(std::u16string label,
                                                           std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::string parameterId, bool mergeable,
                                                           SequenceMutator mutator)
    : label_(std::move(label)),
      sequenceId_(sequenceId),
      clipId_(clipId),
      parameterId_(std::move(parameterId)),
      mergeable_(mergeable),
      mutator_(std::move(mutator)) {}

DeferredGraphicParameterEdit::~DeferredGraphicParameterEdit() = default;

std::unique_ptr<crl::Command<Project>> DeferredGraphicParameterEdit::MakeInner(
    const Project& project) const {
  bool sound = false;
  if (const Sequence* sequence = project.FindSequence(sequenceId_)) {
    const Clip* clip = sequence->FindClip(clipId_);
    const GraphicDefinition* definition =
        clip != nullptr && clip->kind == ClipKind::Graphic
            ? project.FindGraphicDefinition(clip->graphic.definitionId)
            : nullptr;
    const GraphicParameter* parameter =
        definition != nullptr ? FindGraphicParameter(*definition, parameterId_) : nullptr;
    sound = parameter != nullptr && IsSoundParameter(*definition, *parameter);
  }
  if (!sound) {
    if (mergeable_) {
      return std::make_unique<GraphicParameterEdit>(label_, sequenceId_, clipId_, parameterId_,
                                                    mutator_);
    }
    return std::make_unique<SequenceEdit>(label_, sequenceId_, mutator_, true);
  }
  // The whole project is kept, so what a sequence edit does after its mutator is done here.
  ProjectEdit::Mutator whole = [sequenceId = sequenceId_, mutator = mutator_](Project& project) {
    Sequence* sequence = project.MutableSequence(sequenceId);
    if (sequence == nullptr) return EditResult::Refused;
    const EditResult result = mutator(project, *sequence);
    if (result != EditResult::Applied) return result;
    sequence = project.MutableSequence(sequenceId);
    for (Track* track : sequence->MutableTracks())
      track->RepairTransitions();
    sequence->PruneClipGroups();
    return result;
  };
  if (mergeable_) {
    return std::make_unique<GraphicSoundParameterEdit>(label_, sequenceId_, clipId_, parameterId_,
                                                       std::move(whole));
  }
  return std::make_unique<ProjectEdit>(label_, std::move(whole), true);
}

bool DeferredGraphicParameterEdit::Apply(Project& project) {
  if (!inner_) inner_ = MakeInner(project);
  return inner_->Apply(project);
}

bool DeferredGraphicParameterEdit::Revert(Project& project) {
  return inner_ && inner_->Revert(project);
}

bool DeferredGraphicParameterEdit::NoChange() const {
  return inner_ && inner_->NoChange();
}

bool DeferredGraphicParameterEdit::AffectsPlayback() const {
  return !inner_ || inner_->AffectsPlayback();
}

bool DeferredGraphicParameterEdit::MergeWith(const crl::Command<Project>& other) {
  const auto* next = dynamic_cast<const DeferredGraphicParameterEdit*>(&other);
  return next != nullptr && inner_ && next->inner_ && inner_->MergeWith(*next->inner_);
}

std::uint64_t DeferredGraphicParameterEdit::MemoryCost() const {
  return sizeof(*this) + (inner_ ? inner_->MemoryCost() : 0);
}

std::unique_ptr<crl::Command<Project>> AddGraphic(std::uint64_t sequenceId, std::uint64_t trackId,
                                                  std::int64_t start, GraphicDefinition definition,
                                                  EditMode mode, NewClipId newClipId, bool addTrack,
                                                  std::int64_t duration, std::u16string label,
                                                  std::int32_t newTrackPosition) {
  if (sequenceId == 0 || definition.presetId.empty()) return nullptr;
  if (label.empty()) label = addTrack ? u"Add Track and Graphic" : u"Add Graphic";
  return std::make_unique<ProjectEdit>(
      std::move(label),
      [=, definition = std::move(definition),
       newClipId = std::move(newClipId)](Project& project) mutable {
        Sequence* sequence = project.MutableSequence(sequenceId);
        if (sequence == nullptr) return EditResult::Refused;
        std::uint64_t placeOn = 0;
        if (addTrack) {
          const Track* added = AddTrackAt(project, *sequence, TrackKind::Video, newTrackPosition);
          if (added == nullptr) return EditResult::Refused;
          placeOn = (*added)->id;
        } else if (trackId != 0) {
          const Track* given = sequence->MutableTrack(trackId);
          if (given == nullptr || (*given)->kind != TrackKind::Video || (*given)->locked) {
            return EditResult::Refused;
          }
          placeOn = trackId;
        }
        // An id the project already gives another package would make clips of both play one.
        if (const GraphicDefinition* holder = project.FindGraphicDefinition(definition.id);
            holder != nullptr && (holder->presetId != definition.presetId ||
                                  holder->presetVersion != definition.presetVersion ||
                                  holder->sourceHash != definition.sourceHash)) {
          definition.id = 0;
        }
        if (definition.id == 0) definition.id = project.NextId();
        if (!definition.Validate()) return EditResult::Refused;
        const GraphicDefinition& stored = project.AddGraphicDefinition(definition);

        const crl::Rational rate = (*sequence)->settings.frameRate;
        Clip clip;
        clip.kind = ClipKind::Graphic;
        clip.name = stored.name;
        clip.sourceIn = 0;
        clip.sourceOut = stored.defaultDuration;
        clip.timelineDuration = stored.defaultDuration;
        clip.timelineStart = FrameFloor(std::max<std::int64_t>(start, 0), rate);
        clip.graphic.definitionId = stored.id;
        if (placeOn == 0) {
          clip.UpdateTimelineDuration(rate);
          if (clip.timelineDuration <= 0) return EditResult::Refused;
        }
        if (duration > 0) {
          const std::int64_t length = FrameFloor(duration, rate);
          if (length <= 0) return EditResult::Refused;
          clip.timelineDuration = length;
          clip.sourceOut = length;
        }

        std::uint64_t placedId = 0;
        if (placeOn == 0) {
          Track* track =
              FindTrackAbove(project, *sequence, clip.timelineStart, clip.timelineDuration);
          clip.id = project.NextId();
          clip.motion.Reset((*sequence)->settings.width, (*sequence)->settings.height);
          placedId = clip.id;
          if (track == nullptr || !track->InsertClip(std::move(clip))) return EditResult::Refused;
        } else {
          clip.id = project.NextId();
          std::vector<ClipPlacement> placements{{placeOn, std::move(clip)}};
          if (!PlaceClips(project, *sequence, placements, mode, false, false)) {
            return EditResult::Refused;
          }
          placedId = placements.front().clip.id;
        }
        if (newClipId) *newClipId = placedId;
        if (sequence->FindClip(placedId) != nullptr) {
          SyncGraphicSounds(project, *sequence, placedId);
        }
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetGraphicParameter(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::string parameterId,
                                                           GraphicParameterValue value) {
  if (sequenceId == 0 || clipId == 0 || parameterId.empty()) return nullptr;
  return std::make_unique<DeferredGraphicParameterEdit>(
      u"Edit Graphic", sequenceId, clipId, parameterId, true,
      [clipId, parameterId, value = std::move(value)](Project& project, Sequence& sequence) {
        const EditableGraphic graphic = FindEditableGraphic(project, sequence, clipId, parameterId);
        if (!graphic || graphic.parameter->type != value.type) return EditResult::Refused;
        const EditResult stored =
            StoreOverride(*graphic.clip, *graphic.definition, parameterId, value);
        if (stored != EditResult::Applied) return stored;
        if (SoundsLocked(sequence, graphic)) return EditResult::Refused;
        SyncIfSound(project, sequence, graphic);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> ResetGraphicParameter(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             std::string parameterId) {
  if (sequenceId == 0 || clipId == 0 || parameterId.empty()) return nullptr;
  return std::make_unique<DeferredGraphicParameterEdit>(
      u"Reset Graphic Parameter", sequenceId, clipId, parameterId, false,
      [clipId, parameterId](Project& project, Sequence& sequence) {
        const EditableGraphic graphic = FindEditableGraphic(project, sequence, clipId, parameterId);
        if (!graphic) return EditResult::Refused;
        std::vector<GraphicParameterOverride>& overrides = graphic.clip->graphic.overrides;
        const auto present = std::find_if(
            overrides.begin(), overrides.end(),
            [&](const GraphicParameterOverride& o) { return o.parameterId == parameterId; });
        if (present == overrides.end()) return EditResult::NothingToChange;
        if (SoundsLocked(sequence, graphic)) return EditResult::Refused;
        overrides.erase(present);
        SyncIfSound(project, sequence, graphic);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> FillSlot(std::uint64_t sequenceId, std::uint64_t clipId,
                                                std::string slotId, MediaFill fill) {
  if (sequenceId == 0 || clipId == 0 || slotId.empty() || fill.mediaId == 0) return nullptr;
  return SlotEdit(u"Fill Slot", sequenceId, clipId, std::move(slotId), fill);
}

std::unique_ptr<crl::Command<Project>> ClearSlot(std::uint64_t sequenceId, std::uint64_t clipId,
                                                 std::string slotId) {
  if (sequenceId == 0 || clipId == 0 || slotId.empty()) return nullptr;
  return SlotEdit(u"Clear Slot", sequenceId, clipId, std::move(slotId), MediaFill{});
}

}  // namespace rhv::project::commands
