#include "project/commands/transitions/transition_properties.h"

#include <cmath>
#include <functional>
#include <utility>

#include "catalog/transitions/transition_catalog.h"
#include "catalog/transitions/transition_packages.h"
#include "project/captions/effect_param_equality.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transitions/transition_fit.h"
#include "project/records/mixed_string_hash.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

// The body of one transition command: it reads the transition as it is and, to change it, asks
// for it through the editor it is handed.
using TransitionEditor = std::function<Transition&()>;
using TransitionChange = std::function<EditResult(const Project&, const Sequence&, const Track&,
                                                  const Transition&, const TransitionEditor&)>;

std::unique_ptr<crl::Command<Project>> TransitionCommand(std::u16string label,
                                                         std::uint64_t sequenceId,
                                                         std::uint64_t trackId,
                                                         std::uint64_t transitionId,
                                                         TransitionChange change) {
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [trackId, transitionId, change = std::move(change)](Project& project, Sequence& sequence) {
        const Track* track = sequence.FindTrack(trackId);
        if (track == nullptr || (*track)->locked) return EditResult::Refused;
        const Transition* found = track->FindTransition(transitionId);
        if (found == nullptr) return EditResult::Refused;
        return change(project, sequence, *track, *found,
                      [&sequence, trackId, transitionId]() -> Transition& {
                        return *sequence.MutableTrack(trackId)->MutableTransition(transitionId);
                      });
      },
      true);
}

bool Fits(const Project& project, const Sequence& sequence, const Track& track, const Transition& t,
          std::int64_t duration, TransitionAlignment alignment) {
  return CheckTransitionPlacement(project, sequence, track, t.cutPoint, t.type, duration, alignment,
                                  t.id)
      .fits;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> RemoveTransition(std::uint64_t sequenceId,
                                                        std::uint64_t trackId,
                                                        std::uint64_t transitionId) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Delete Transition", sequenceId,
      [trackId, transitionId](Project&, Sequence& sequence) {
        const Track* track = sequence.FindTrack(trackId);
        if (track == nullptr || (*track)->locked) return EditResult::Refused;
        return sequence.MutableTrack(trackId)->RemoveTransition(transitionId) ? EditResult::Applied
                                                                              : EditResult::Refused;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> ResetTransitionParameters(std::uint64_t sequenceId,
                                                                 std::uint64_t trackId,
                                                                 std::uint64_t transitionId) {
  return TransitionCommand(u"Reset Transition", sequenceId, trackId, transitionId,
                           [](const Project&, const Sequence&, const Track&, const Transition& t,
                              const TransitionEditor& edit) {
                             std::vector<EffectParam> defaults =
                                 TransitionParamsFor(t.type, t.package);
                             bool same = defaults.size() == t.params.size();
                             for (std::size_t i = 0; same && i < defaults.size(); ++i)
                               same = EffectParamsEqual(defaults[i], t.params[i]);
                             if (same) return EditResult::NothingToChange;
                             edit().params = std::move(defaults);
                             return EditResult::Applied;
                           });
}

std::unique_ptr<crl::Command<Project>> SetTransitionAlignment(std::uint64_t sequenceId,
                                                              std::uint64_t trackId,
                                                              std::uint64_t transitionId,
                                                              TransitionAlignment alignment) {
  return TransitionCommand(
      u"Set Transition Alignment", sequenceId, trackId, transitionId,
      [alignment](const Project& project, const Sequence& sequence, const Track& track,
                  const Transition& t, const TransitionEditor& edit) {
        if (t.alignment == alignment) return EditResult::NothingToChange;
        if (!Fits(project, sequence, track, t, t.duration, alignment)) return EditResult::Refused;
        edit().alignment = alignment;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetTransitionDuration(std::uint64_t sequenceId,
                                                             std::uint64_t trackId,
                                                             std::uint64_t transitionId,
                                                             std::int64_t duration) {
  return TransitionCommand(
      u"Set Transition Duration", sequenceId, trackId, transitionId,
      [duration](const Project& project, const Sequence& sequence, const Track& track,
                 const Transition& t, const TransitionEditor& edit) {
        if (duration <= 0) return EditResult::Refused;
        const std::int64_t rounded = FrameFloor(duration, sequence->settings.frameRate);
        if (rounded <= 0) return EditResult::Refused;
        if (rounded == t.duration) return EditResult::NothingToChange;
        if (!Fits(project, sequence, track, t, rounded, t.alignment)) return EditResult::Refused;
        edit().duration = rounded;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetTransitionFreeze(std::uint64_t sequenceId,
                                                           std::uint64_t trackId,
                                                           std::uint64_t transitionId, bool freeze,
                                                           std::optional<double> freezePhase) {
  return TransitionCommand(
      freeze ? u"Freeze Transition" : u"Unfreeze Transition", sequenceId, trackId, transitionId,
      [freeze, freezePhase](const Project&, const Sequence&, const Track&, const Transition& t,
                            const TransitionEditor& edit) {
        if (IsAudioCrossfadeTransition(t.type)) return EditResult::Refused;
        if (freezePhase &&
            (!std::isfinite(*freezePhase) || *freezePhase < 0.0 || *freezePhase > 1.0)) {
          return EditResult::Refused;
        }
        const double phase = freezePhase.value_or(t.freezePhase);
        if (t.freeze == freeze && t.freezePhase == phase) return EditResult::NothingToChange;
        Transition& changed = edit();
        changed.freeze = freeze;
        changed.freezePhase = phase;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetTransitionType(std::uint64_t sequenceId,
                                                         std::uint64_t trackId,
                                                         std::uint64_t transitionId,
                                                         TransitionType type, std::string package) {
  std::u16string label = u"Set Transition Type: " + TransitionTypeDisplayName(type, package);
  return TransitionCommand(
      std::move(label), sequenceId, trackId, transitionId,
      [type, package = std::move(package)](const Project&, const Sequence&, const Track& track,
                                           const Transition& t, const TransitionEditor& edit) {
        if ((track->kind == TrackKind::Audio) != IsAudioCrossfadeTransition(type)) {
          return EditResult::Refused;
        }
        const bool smart = type == kSmartTransition;
        if (t.type == type && (!smart || t.package == package)) {
          return EditResult::NothingToChange;
        }
        const TransitionPackage* entry = smart ? FindBuiltinTransition(package) : nullptr;
        if (smart && entry == nullptr) return EditResult::Refused;
        Transition& changed = edit();
        changed.type = type;
        if (smart) {
          changed.package = package;
          changed.packageVersion = entry->version;
          changed.packageSeed =
              MixedStringHash(entry->id, changed.id, static_cast<std::uint64_t>(changed.cutPoint));
        } else {
          changed.package.clear();
          changed.packageVersion = 0;
          changed.packageSeed = 0;
        }
        // Values of parameters both types name alike stay; the rest start from the defaults.
        RefreshTransitionParams(changed);
        return EditResult::Applied;
      });
}

}  // namespace rhv::project::commands
