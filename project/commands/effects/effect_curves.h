#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "project/commands/edits.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Edits of one effect parameter's animation as a whole: its curve replaced, one key removed or
// given another interpolation, the parameter reset. Times are sequence ticks; keys count from
// the clip's start. A parameter is named as the value writes name it, gradient values included.
namespace rhv::project::commands {

// Stores the curve as given, values outside the range included. Labelled as passed, or "Adjust "
// name " Keyframes". Refused for a curve with a value that is not finite or keys out of order.
std::unique_ptr<crl::Command<Project>> SetEffectParameterCurve(std::uint64_t sequenceId,
                                                               std::uint64_t clipId,
                                                               std::uint64_t effectId,
                                                               std::u16string name, Curve curve,
                                                               std::u16string label);
// Removes the key at exactly the time; a curve losing its last key keeps the value it had there.
// Refused where no key stands. "Delete Keyframe".
std::unique_ptr<crl::Command<Project>> RemoveEffectKeyframe(std::uint64_t sequenceId,
                                                            std::uint64_t clipId,
                                                            std::uint64_t effectId,
                                                            std::u16string name, std::int64_t time);
// The key at exactly the time keeps its value and handles and takes the interpolation.
// "Set Interpolation".
std::unique_ptr<crl::Command<Project>> SetEffectKeyframeInterpolation(
    std::uint64_t sequenceId, std::uint64_t clipId, std::uint64_t effectId, std::u16string name,
    std::int64_t time, Interpolation interpolation);
// The parameter's default as an unkeyed constant. "Reset Effect Parameter".
std::unique_ptr<crl::Command<Project>> ResetEffectParameter(std::uint64_t sequenceId,
                                                            std::uint64_t clipId,
                                                            std::uint64_t effectId,
                                                            std::u16string name);

}  // namespace rhv::project::commands

namespace rhv::project::command_detail {

// The steps that effects and generated clips share, on the named parameter of an effect.
// Refused when the name does not resolve.
// A curve whose values are all finite and whose keys stand in strictly rising order.
bool IsWellFormedCurve(const Curve& curve);
EditResult ReplaceParameterCurve(Effect& effect, std::u16string_view name, const Curve& curve);
EditResult ResetParameter(Effect& effect, std::u16string_view name);

}  // namespace rhv::project::command_detail
