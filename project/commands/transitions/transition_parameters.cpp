#include "project/commands/transitions/transition_parameters.h"

#include <cmath>
#include <typeinfo>
#include <utility>

#include "project/commands/edits.h"

namespace rhv::project::command_detail {

TransitionParameterEdit::TransitionParameterEdit(std::u16string label, std::uint64_t sequenceId,
                                                 std::uint64_t trackId, std::uint64_t transitionId,
                                                 std::u16string key, Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      trackId_(trackId),
      transitionId_(transitionId),
      key_(std::move(key)) {}

bool TransitionParameterEdit::SameTarget(const MergeableSequenceEdit& next) const {
  if (typeid(next) != typeid(*this)) return false;
  const auto& same = static_cast<const TransitionParameterEdit&>(next);
  return same.trackId_ == trackId_ && same.transitionId_ == transitionId_ && same.key_ == key_;
}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

// The transition for change on an unlocked track, or null.
Transition* EditableTransition(Sequence& sequence, std::uint64_t trackId,
                               std::uint64_t transitionId) {
  const Track* track = sequence.FindTrack(trackId);
  if (track == nullptr || (*track)->locked || track->FindTransition(transitionId) == nullptr) {
    return nullptr;
  }
  return sequence.MutableTrack(trackId)->MutableTransition(transitionId);
}

}  // namespace

std::u16string ParameterEditLabel(std::u16string_view name) {
  const std::size_t first = name.find(u'/');
  if (first == std::u16string_view::npos) return u"Set " + std::u16string(name);
  const std::size_t last = name.rfind(u'/');
  return u"Set " + std::u16string(name.substr(0, first)) + u" " +
         std::u16string(name.substr(last + 1));
}

std::unique_ptr<crl::Command<Project>> SetTransitionParameter(std::uint64_t sequenceId,
                                                              std::uint64_t trackId,
                                                              std::uint64_t transitionId,
                                                              std::u16string name, double value) {
  std::u16string label = ParameterEditLabel(name);
  std::u16string key = name;
  return std::make_unique<command_detail::TransitionParameterEdit>(
      std::move(label), sequenceId, trackId, transitionId, std::move(key),
      [trackId, transitionId, name = std::move(name), value](Project&, Sequence& sequence) {
        const Track* track = sequence.FindTrack(trackId);
        const Transition* found = track == nullptr ? nullptr : track->FindTransition(transitionId);
        if (found == nullptr || (*track)->locked) return EditResult::Refused;
        std::size_t index = 0;
        while (index < found->params.size() && found->params[index].name != name)
          ++index;
        if (index == found->params.size()) return EditResult::Refused;
        const EffectParam& param = found->params[index];
        double limited = std::isnan(value) || value > param.maximum ? param.maximum : value;
        if (limited < param.minimum) limited = param.minimum;
        // A keyed parameter becomes the constant: the keys go with the copy.
        Curve curve = param.value;
        curve.constant = limited;
        curve.keys = CowArray<CurveKey>();
        if (curve == param.value && param.value.keys.empty()) return EditResult::NothingToChange;
        EditableTransition(sequence, trackId, transitionId)->params[index].value = std::move(curve);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> SetTransitionFreezePhase(std::uint64_t sequenceId,
                                                                std::uint64_t trackId,
                                                                std::uint64_t transitionId,
                                                                double phase) {
  return std::make_unique<command_detail::TransitionParameterEdit>(
      u"Set Frozen Phase", sequenceId, trackId, transitionId, u"Frozen Phase",
      [trackId, transitionId, phase](Project&, Sequence& sequence) {
        const Track* track = sequence.FindTrack(trackId);
        const Transition* found = track == nullptr ? nullptr : track->FindTransition(transitionId);
        if (found == nullptr || (*track)->locked) return EditResult::Refused;
        if (IsAudioCrossfadeTransition(found->type) || !std::isfinite(phase) || phase < 0.0 ||
            phase > 1.0) {
          return EditResult::Refused;
        }
        if (found->freezePhase == phase) return EditResult::NothingToChange;
        EditableTransition(sequence, trackId, transitionId)->freezePhase = phase;
        return EditResult::Applied;
      });
}

}  // namespace rhv::project::commands
