#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// One value of a write of several parameters.
struct EffectParameterValue {
  std::u16string name;
  double value = 0.0;
};

// An effect parameter's curve with its range and default.
struct ResolvedEffectParameter {
  Curve* curve = nullptr;
  double minimum = 0.0;
  double maximum = 0.0;
  double defaultValue = 0.0;
};

// The number or choice parameter of that name, or one value of a gradient parameter named by the
// parameter's name, "/" and the value's path ("Gradient/Angle", "Gradient/Color Stop 3/Offset")
// with that value's own range and default; nothing for any other name.
std::optional<ResolvedEffectParameter> ResolveEffectParameter(Effect& effect,
                                                              std::u16string_view name);

// Writes the values in order into the effect at the key tick (counted from the clip's start),
// each kept within its parameter's range: an unkeyed parameter takes it as its constant, a keyed
// one gets or updates a key. Refused for a name that does not resolve or a value that is not
// finite, when earlier writes may already have been made; the caller drops the effect then.
command_detail::EditResult WriteEffectParameterValues(
    Effect& effect, const std::vector<EffectParameterValue>& values, std::int64_t keyTick);

// Writes the value, kept within the parameter's range, into one parameter of one effect of one
// clip: an unkeyed parameter takes it as its constant, a keyed one gets or updates a key at the
// sequence time. Refused for a clip on a locked track or gone, an unknown effect or name, and a
// value that is not finite. Writes of one parameter at one time in a row merge into one step.
// Labelled "Set " and the name.
std::unique_ptr<crl::Command<Project>> SetEffectParameter(std::uint64_t sequenceId,
                                                          std::uint64_t clipId,
                                                          std::uint64_t effectId,
                                                          std::u16string name, double value,
                                                          std::int64_t time);

// Several values of one effect in one step, merging with the next write of the same key at the
// same time. One name that does not resolve refuses all. No command for no values or no key.
std::unique_ptr<crl::Command<Project>> SetEffectParameters(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::uint64_t effectId,
                                                           std::vector<EffectParameterValue> values,
                                                           std::int64_t time, std::u16string key,
                                                           std::u16string label);

}  // namespace rhv::project::commands

namespace rhv::project::command_detail {

// A write of effect parameters that scopes its changed range to its clip and folds the next
// write of the same clip, effect, key and time.
class EffectParameterEdit : public ClipValueEdit {
 public:
  using ClipValueEdit::ClipValueEdit;
};

}  // namespace rhv::project::command_detail
