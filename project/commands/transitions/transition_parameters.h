#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// "Set " and the parameter's name; a component of a gradient ("Colors/Stop 1/Position") reads
// as its parameter and its last part ("Set Colors Position").
std::u16string ParameterEditLabel(std::u16string_view name);

// Sets the named parameter of the transition to a constant, limited to the parameter's range
// (a value that is not a number stands for the maximum); its keys go. Edits of one parameter of
// one transition in a row merge into one undo step. Refused for a locked track, an unknown
// transition or name.
std::unique_ptr<crl::Command<Project>> SetTransitionParameter(std::uint64_t sequenceId,
                                                              std::uint64_t trackId,
                                                              std::uint64_t transitionId,
                                                              std::u16string name, double value);

// Sets the phase, 0 to 1, at which a frozen transition holds; whether it is frozen stays.
// Refused for a crossfade of sound, and a phase outside 0 to 1 or not finite. Merges like a
// parameter; labelled "Set Frozen Phase".
std::unique_ptr<crl::Command<Project>> SetTransitionFreezePhase(std::uint64_t sequenceId,
                                                                std::uint64_t trackId,
                                                                std::uint64_t transitionId,
                                                                double phase);

}  // namespace rhv::project::commands

namespace rhv::project::command_detail {

// An edit of one value of one transition that folds the next edit of the same value.
class TransitionParameterEdit : public MergeableSequenceEdit {
 public:
  TransitionParameterEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t trackId,
                          std::uint64_t transitionId, std::u16string key, Mutator mutator);

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::uint64_t trackId_;
  std::uint64_t transitionId_;
  std::u16string key_;
};

}  // namespace rhv::project::command_detail
